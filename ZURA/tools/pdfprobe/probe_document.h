// The document the subcommands over pages, labels, navigation and edits
// open, and the page-opening steps they share.
#pragma once

#include "probe_common.h"

#include "document/Document.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Core {
class Page;
class PageRepository;
class PDFObjectDictionary;
class PDFPage;
} // namespace Core

namespace pdfprobe {

// Whether closing a document lists what its reader survived (with
// --warnings). The navigation subcommands open theirs silent.
enum class ClosingWarnings { Print, Silent };

// Authenticates with the empty password first, then with the one given.
class ProbeDocument : public Core::Document {
public:
    ProbeDocument(std::u16string password, ClosingWarnings warnings);
    ~ProbeDocument() override;

    bool Authenticate() override;

    // The page object of page `index` (from 0), without loading its content.
    const Core::PDFPage& PageObject(int32_t index);

private:
    std::u16string password_;
    ClosingWarnings warnings_;
};

// Opens and loads the document; ProbeError when the password (or the empty
// one) does not open it. Core exceptions pass to the caller.
std::unique_ptr<ProbeDocument> OpenDocument(const std::string& path, const std::optional<std::string>& password,
    ClosingWarnings warnings = ClosingWarnings::Print);

// The document of "FILE [--password PW]"; a UsageError with `usage` for
// another number of positional arguments.
std::unique_ptr<ProbeDocument> OpenFileArgument(const zura::Invocation& args, const char* usage = "expected one FILE");

// ProbeError ("the document has N pages") when page `number` (from 1) is
// past the document's last page.
void CheckPageInDocument(ProbeDocument& document, int32_t number);

// PAGE of a command line: a page number from 1 (else a UsageError with
// `usage`) of the document (else CheckPageInDocument's ProbeError).
int32_t ParsePageNumber(const std::string& text, ProbeDocument& document,
    const char* usage = "PAGE must be a page number from 1");

// PAGE of a command line: a page number from 1 or "all" for every page.
std::vector<int32_t> ParsePageList(const std::string& text, ProbeDocument& document);

// Loads the pages of ParsePageList in turn (content and text blocks) and
// hands each on with its number from 1. The page before stays loaded until
// the next one is, so that the fonts pages share are read once, as a
// viewer's font cache keeps them; then it is let go.
void ForEachLoadedPage(ProbeDocument& document, const std::string& pages,
    const std::function<void(int32_t number, const std::shared_ptr<Core::Page>& page)>& visit);

// "FILE PAGE [--password PW]".
const Arguments& ParseFileAndPage(const zura::Invocation& args);

// The document of FILE and page PAGE of it, as ParseFileAndPage read them.
struct OpenedPage {
    std::unique_ptr<ProbeDocument> document;
    const Core::PDFPage* page = nullptr;
};
OpenedPage OpenPage(const Arguments& parsed);

// The page's Resources dictionary; null when it has none.
Core::PDFObjectDictionary* PageResourceDictionary(const Core::PDFPage& page, Core::PDFFile& file);

// A repository for one page's resources over the document's, holding a copy
// of `resources` (nothing when null).
std::shared_ptr<Core::PageRepository> MakePageResources(ProbeDocument& document, Core::PDFObjectDictionary* resources);

} // namespace pdfprobe
