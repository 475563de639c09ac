/*
 * Gives the tests their access to the library, their input files and their view of the results.
 * Tables are fetched by service name and their services held until the program ends; InitLibrary
 * has to run before a test opens or creates documents. The writers build PDF text in memory,
 * recording byte offsets for the cross-reference table, and put it into folders set apart by
 * process and name. Saved files are then judged by running command-line tools and reading their
 * output or a rendered picture.
 */
#include "DocgraphTestSupport.h"

#include "TestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>
#include <unistd.h>

namespace docgraphtest {

// Not cached: each call looks the service up and holds one more reference. An unknown name gives
// null, which the caller has to expect.
HFTTable Table(const char* serviceName)
{
    SODetails::BasicServiceObjectPtr service = sotest::Service(serviceName);
    if (!service) {
        return nullptr;
    }
    // The table lives as long as its service object: the provider keeps no
    // reference of its own, so this program holds one for its whole life.
    static std::mutex heldLock;
    static std::vector<SODetails::BasicServiceObjectPtr> held;
    {
        // Tests may fetch tables from several threads, and the shared vector must not grow in two
        // of them at once.
        std::lock_guard lock(heldLock);
        held.push_back(service);
    }
    HFTTable table = nullptr;
    // The providing function is found by its number in the service object; it writes the table
    // through the pointer and returns 0 on success.
    auto provide = SODetails::EntryAt<ProvideHFTFn>(service.get(), ZURA::kProvideHFTEntry);
    EXPECT_NE(nullptr, provide);
    EXPECT_EQ(0, provide(service.get(), &table));
    return table;
}

// A second call with the same name deletes what the first one's user wrote there. "temporary" and
// "appdata" are taken by InitLibrary, so tests must use other names.
std::filesystem::path ScratchFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("docgraph-test-" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void InitLibrary()
{
    static std::once_flag once;
    // A failing ASSERT only leaves the lambda. The flag then counts as done, so a failed PDInit is
    // not tried again by later tests.
    std::call_once(once, [] {
        // Named strings, because the structure below holds bare pointers into them that must stay
        // valid through PDInit.
        const std::u16string resources = Wide(ZURA_RESOURCES_DIR);
        const std::u16string temporary = Wide(ScratchFolder("temporary").string());
        const std::u16string appData = Wide(ScratchFolder("appdata").string());
        const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), appData.c_str()};
        ASSERT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDInit)(&data));
    });
}

std::u16string Wide(const std::string& text)
{
    // Test paths and texts are ASCII or spelled out as UTF-16 by the caller.
    return std::u16string(text.begin(), text.end());
}

// Made for plain text: each UTF-16 unit from 0x80 up becomes one '?', so a surrogate pair gives
// two.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Returns the result unchecked, so tests can also use it for opens that must fail.
int32_t OpenFile(const std::filesystem::path& path, PDDoc* doc)
{
    const std::u16string wide = Wide(path.string());
    _PDDocOpenParamsRec params{sizeof(_PDDocOpenParamsRec), nullptr, wide.c_str(), nullptr, nullptr, nullptr, nullptr};
    return HFT_DOCGRAPH(Docgraph(), PDDocOpen)(&params, doc);
}

int32_t PageCount(PDDoc doc)
{
    // Stays -1, which is no possible count, if the entry fails.
    int32_t count = -1;
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(Docgraph(), PDDocGetPageCount)(doc, &count));
    return count;
}

// Writes the objects as objects 1, 2, ... of a file with a cross-reference
// table; object 1 is the catalog.
void WriteObjects(const std::filesystem::path& path, const std::vector<std::string>& objects)
{
    std::string file = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    // One more than the objects, for entry 0, the head of the free list. Four objects give "0 5",
    // and /Size below is the same number.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // The format wants 20 bytes per entry, so the space before the newline is part of it.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << file;
}

void WriteNumberedPages(const std::filesystem::path& path, int count, int perNode)
{
    // 1 catalog, 2 the root, 3 the font, then a page and its content per
    // page, then the intermediate nodes when pages are grouped.
    const int groups = perNode > 0 ? (count + perNode - 1) / perNode : 0;
    // Pages have the even numbers from 4 and their contents the odd ones from 5. With count 5 and
    // perNode 2 there are 3 groups; pages are 4 to 12, contents 5 to 13, and nodes start at 14.
    const int firstNode = 4 + 2 * count;
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < (groups > 0 ? groups : count); ++i) {
        kids += std::to_string(groups > 0 ? firstNode + i : 4 + 2 * i) + " 0 R ";
    }
    // /Count is the number of pages below the root, not of its direct kids, so it is the same with
    // and without groups.
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < count; ++i) {
        // In that example the fifth page, i = 4, belongs to node 14 + 4 / 2 = 16.
        const int parent = groups > 0 ? firstNode + i / perNode : 2;
        const std::string text = "BT /F1 24 Tf 72 700 Td (PAGE " + std::to_string(i + 1) + ") Tj ET";
        // Page and content must be pushed in turn, as their numbers follow from the order in the
        // vector.
        objects.push_back("<< /Type /Page /Parent " + std::to_string(parent)
            + " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents "
            + std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    for (int g = 0; g < groups; ++g) {
        std::string groupKids;
        // The last group may be short: for g = 2 the end is min(5, 6) = 5, which leaves one page
        // and a /Count of 1.
        const int last = std::min(count, (g + 1) * perNode);
        for (int i = g * perNode; i < last; ++i) {
            groupKids += std::to_string(4 + 2 * i) + " 0 R ";
        }
        objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + groupKids + "] /Count "
            + std::to_string(last - g * perNode) + " >>");
    }
    WriteObjects(path, objects);
}

void ReleaseHandle(void* handle)
{
    HFT_PDE_READ(PDEReadTable(), HFTHandleRelease)(handle);
}

std::string ShellQuote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// The value is the raw status of system(), in which an exit code of 1 typically reads as 256.
// Compare it with 0 only.
int Run(const std::string& command)
{
    return std::system(command.c_str());
}

// Error output is not captured and the exit status is dropped; a pipe that can't be opened gives
// an empty string.
std::string Output(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return out;
    }
    std::array<char, 4096> buffer;
    size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        out.append(buffer.data(), read);
    }
    return out;
}

// The document is closed even when the save fails, so the caller must not use the handle
// afterwards.
void SaveAndClose(PDDoc doc, const std::filesystem::path& out)
{
    const std::u16string path = Wide(out.string());
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), 0, nullptr, path.c_str(), nullptr, nullptr, nullptr};
    EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc, &params), PD_OK);
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc);
}

// At 72 dpi one pixel is one PDF unit, and y counts from the top of the picture, not from the
// bottom as on the page. The picture is named page.ppm beside the PDF, so each call replaces the
// last one in that folder.
std::array<int, 3> PixelAt(const std::filesystem::path& pdf, int x, int y)
{
    const auto ppm = pdf.parent_path() / "page";
    EXPECT_EQ(Run("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + ppm.string() + "'"), 0);
    std::ifstream in(ppm.string() + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    std::string pixels((std::istreambuf_iterator<char>(in)), {});
    // Three bytes per pixel: in a picture 200 wide, (20, 100) starts at (100 * 200 + 20) * 3 =
    // 60060.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    if (magic != "P6" || at + 2 >= pixels.size()) {
        ADD_FAILURE() << "no picture from pdftoppm";
        return {-1, -1, -1};
    }
    // Through unsigned char, so that a full channel reads as 255 and not as -1 where char is
    // signed.
    return {static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
        static_cast<unsigned char>(pixels[at + 2])};
}

} // namespace docgraphtest
