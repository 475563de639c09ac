// The module as its clients reach it: the four tables through the service
// provider, and the library started on the build's resources.
#pragma once

#include <ZURA/DocgraphHFT.h>
#include <ZURA/HFTSlots.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace docgraphtest {

// The table of a service object of that name, kept for the rest of the
// program.
HFTTable Table(const char* serviceName);
inline HFTTable Docgraph()
{
    return Table(ZURA::kDocgraphServiceName);
}

// PDInit on the build's resources and a temporary folder of this process.
void InitLibrary();

// A fresh empty folder for one test's files.
std::filesystem::path ScratchFolder(const std::string& name);

std::u16string Wide(const std::string& text);
std::string Narrow(const std::u16string& text);

// Opens a file without a password callback or monitor; the entry's result.
int32_t OpenFile(const std::filesystem::path& path, PDDoc* doc);

int32_t PageCount(PDDoc doc);

// Writes a PDF of `count` pages; page n shows the text "PAGE n". With
// `perNode`, the root's kids are nodes of that many pages each.
void WriteNumberedPages(const std::filesystem::path& path, int count, int perNode = 0);

// A PDF of the given objects: objects[n - 1] is object n, object 1 the
// catalog.
void WriteObjects(const std::filesystem::path& path, const std::vector<std::string>& objects);

// The content-read and content-write tables, kept like every table.
inline HFTTable PDEReadTable()
{
    return Table(ZURA::kPDEReadServiceName);
}
inline HFTTable PDEWriteTable()
{
    return Table(ZURA::kPDEWriteServiceName);
}
// Releases a handle of the content tables through their shared entry.
void ReleaseHandle(void* handle);

// The path in single quotes, for a shell command.
std::string ShellQuote(const std::filesystem::path& path);

// Runs a shell command; its exit status.
int Run(const std::string& command);
// The standard output of a shell command.
std::string Output(const std::string& command);

// Saves the document to `out` through PDDocSave (expected to succeed) and
// closes it.
void SaveAndClose(PDDoc doc, const std::filesystem::path& out);
// The RGB of one pixel of the first page of `pdf` rendered by pdftoppm at
// 72 dpi; -1s and a test failure when pdftoppm gives no picture.
std::array<int, 3> PixelAt(const std::filesystem::path& pdf, int x, int y);

} // namespace docgraphtest
