// The cost of a table call: a million page-box reads through DocgraphHFT
// (the module loaded through the service provider) next to the same reads
// through the core's C++ directly, in one run, with their ratio.
//   build/<kind>/bin/tables_bench [FILE] [READS]
#include <ZURA/DocgraphHFT.h>
#include <ZURA/HFTSlots.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObject.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "document/Document.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The destructor stops the page loader while the whole object still exists; by the time the base
// destructor runs, this class's overrides are no longer reachable.
class BenchDocument : public Core::Document {
public:
    ~BenchDocument() override { StopPageLoader(); }
    bool Authenticate() override { return GetFile().Authenticate(u""); }
};

// Taking the body as a template parameter calls the lambda directly, with no type-erased wrapper
// adding to the measured time.
template <class Body>
double Seconds(Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string file = argc > 1 ? argv[1] : "/usr/share/R/doc/manual/R-FAQ.pdf";
    const long reads = argc > 2 ? std::atol(argv[2]) : 1'000'000;
    const std::u16string path = Core::Utf8ToWString(file);

    ServiceProviderSetModulesRootDirectory(Core::Utf8ToWString(ZURA_MODULES_DIR).c_str(), 0, 0, 0);
    int32_t atom = -1;
    SLGetAtomFromString(ZURA::kDocgraphServiceName, &atom);
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    if (ServiceProviderGetServiceObject(atom, &object, &systemError) != 0) {
        std::fprintf(stderr, "tables_bench: no DocgraphService\n");
        return 1;
    }
    SODetails::BasicServiceObjectPtr service(object);
    HFTTable table = nullptr;
    SODetails::EntryAt<ProvideHFTFn>(object, ZURA::kProvideHFTEntry)(object, &table);
    // These strings must be named variables: the init record and the open parameters hold raw
    // pointers from c_str(), which stay valid only while the strings live.
    const std::u16string resources = Core::Utf8ToWString(ZURA_RESOURCES_DIR), temporary = u"/tmp";
    const ZURAInitData init{sizeof(ZURAInitData), nullptr, resources.c_str(), temporary.c_str(), temporary.c_str()};
    HFT_DOCGRAPH(table, PDInit)(&init);
    const _PDDocOpenParamsRec open{
        sizeof(_PDDocOpenParamsRec), nullptr, path.c_str(), nullptr, nullptr, nullptr, nullptr};
    PDDoc doc = nullptr;
    PDPage page = nullptr;
    // Page index 0 is the first page; the direct route below reads index 0 as well, so both
    // measure the same box.
    if (HFT_DOCGRAPH(table, PDDocOpen)(&open, &doc) != PD_OK || HFT_DOCGRAPH(table, PDDocGetPage)(doc, 0, &page) != 0) {
        std::fprintf(stderr, "tables_bench: cannot open %s\n", file.c_str());
        return 1;
    }

    const std::u16string paths[3] = {resources, temporary, temporary};
    Core::SetResourcePaths(paths);
    // A second, independent opening of the same file, so the direct reads do not go through the
    // table's document handle.
    BenchDocument direct;
    if (!direct.Load(path, {}, nullptr)) {
        return 1;
    }
    // Holding the shared pointer keeps the page alive through every round. It is declared after
    // the document, so it is released first.
    const std::shared_ptr<Core::Page> corePage = direct.GetPageWithoutLoad(0);

    // The entry is looked up once, so the loop times the call itself and not the lookup.
    auto getMediaBox = HFT_DOCGRAPH(table, PDPageGetMediaBox);
    // The sums give each read a visible result, so the loops cannot be optimised away, and they
    // let the end of main check that both routes agree.
    double tableSum = 0, directSum = 0;
    auto readThroughTable = [&] {
        for (long i = 0; i < reads; ++i) {
            SLRectF box;
            getMediaBox(page, &box);
            tableSum += box.right;
        }
    };
    auto readThroughCore = [&] {
        for (long i = 0; i < reads; ++i) {
            const Core::PDFPage* object = corePage->GetPageObject();
            // Taking the smaller and larger of each pair makes the corner order irrelevant: x1 =
            // 612 and x2 = 0 still give left 0 and right 612.
            const Math::Rectangle box = object->GetMediaBox();
            // The same normalised rectangle the entry hands out.
            const SLRectF rect{
                std::min(box.x1, box.x2), std::max(box.y1, box.y2), std::max(box.x1, box.x2), std::min(box.y1, box.y2)};
            directSum += rect.right;
        }
    };
    // The best of a few interleaved rounds: a busy machine slows single runs.
    constexpr int kRounds = 7;
    double throughTable = 1e9, throughCore = 1e9;
    // Each round adds the same number of reads to both sums, in the same order, so equal boxes
    // give exactly equal totals.
    for (int round = 0; round < kRounds; ++round) {
        throughTable = std::min(throughTable, Seconds(readThroughTable));
        throughCore = std::min(throughCore, Seconds(readThroughCore));
    }
    std::printf("%ld MediaBox reads of page 1 of %s, best of %d rounds\n", reads, file.c_str(), kRounds);
    // Seconds divided by reads, scaled to nanoseconds: 0.005 s for 1,000,000 reads prints 5.0.
    std::printf("through DocgraphHFT: %.1f ns a read\n", throughTable / static_cast<double>(reads) * 1e9);
    std::printf("through the core:    %.1f ns a read\n", throughCore / static_cast<double>(reads) * 1e9);
    std::printf("ratio table/core:    %.2f\n", throughTable / throughCore);
    // The page handle is given back before the document it came from is closed.
    ZURA::EntryAt<HFTHandleReleaseProc>(table, 63)(page);
    HFT_DOCGRAPH(table, PDDocClose)(doc);
    // The exit status reports agreement, not speed: it is 0 only if both routes summed the same
    // right edges.
    return tableSum == directSum ? 0 : 1;
}
