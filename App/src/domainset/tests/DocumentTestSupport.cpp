/*
 * Starts the document model once per test process, keeping its settings and temporary files in a
 * folder that belongs to that process and is removed at exit. NewDocument and OpenFile start the
 * model themselves, so a test needs no fixture to use them. The small readers call entries of the
 * document's table and report a failing status as a test failure, yet still return a value so that
 * the test goes on. DocumentEvents turns the document's events into lines of text under a mutex,
 * and Take hands them over and empties the record.
 */
#include "DocumentTestSupport.h"

#include <docgraph-proxy/ProxyTables.h>
#include <support-proxy/Charsetkit.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace doctest {

namespace {

// One folder per test process: test programs run side by side (ctest -j, or
// two checkouts on one machine) and must not share scratch files or the
// settings store the recent-documents list writes.
const std::filesystem::path& TestRoot()
{
    // User 1000 in process 4321 gets "domainset-tests.1000.4321". Process numbers come round
    // again, so a folder left by an earlier run is cleared first.
    static const std::filesystem::path root = [] {
        std::filesystem::path folder = std::filesystem::temp_directory_path()
            / ("domainset-tests." + std::to_string(::getuid()) + "." + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }();
    // Registered after root is built. Exit handlers and the destructors of statics run in reverse
    // order, so this one still finds root alive.
    static const bool cleaned = [] {
        std::atexit([] {
            std::error_code ignored; // a folder left behind only costs space
            std::filesystem::remove_all(root, ignored);
        });
        return true;
    }();
    (void)cleaned;
    return root;
}

} // namespace

void StartDocumentModel()
{
    // A local static is initialised once even when several threads arrive together; the others
    // wait until the start is finished. It is not tried again after a failure.
    static const bool started = [] {
        // The options the font host reads live in a settings file of the
        // test's own, not the user's.
        const std::filesystem::path config = TestRoot() / "config";
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        sotest::UseBuildModules();
        // The proxy tables have to be bound before ZP_DOCGRAPH can reach PDInit through them.
        ZURA::ProxyTables::Bind();
        const std::filesystem::path temporary = TestRoot();
        std::filesystem::create_directories(temporary);
        // The two strings are named variables because the init record holds bare pointers into
        // them, which must stay valid through PDInit.
        const std::u16string resources = Charsetkit::Utf8ToUtf16(ZURA_RESOURCES_DIR);
        const std::u16string folder = Charsetkit::Utf8ToUtf16(temporary.string());
        const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), folder.c_str(), folder.c_str()};
        EXPECT_EQ(PD_OK, ZP_DOCGRAPH(PDInit)(&data));
        return true;
    }();
    (void)started;
}

// Empties the folder on each call, so a test that needs its files later should call this once and
// keep the path. It takes the folder's name from the running test and so works only inside one.
std::filesystem::path Scratch()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder = TestRoot() / (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

BasicServiceObjectPtr NewDocument(uint32_t pages, bool cleanAllowed)
{
    StartDocumentModel();
    BasicServiceObjectPtr document = domainset::CreateNewDocument(1, false, cleanAllowed);
    // With zero pages the document is left just as the factory made it.
    if (pages > 0) {
        const SLRectF letter{0, 792, 612, 0};
        EXPECT_EQ(0,
            Call<BLDocumentApi::CreatePagesFn>(document.get(), BLDocumentApi::kCreatePages, -1,
                static_cast<int32_t>(pages), &letter));
    }
    return document;
}

// A file that cannot be opened raises a ServiceObjectException, which ends the calling test as a
// failure.
BasicServiceObjectPtr OpenFile(const std::filesystem::path& file)
{
    StartDocumentModel();
    domainset::OpenCtx context;
    context.path = Charsetkit::Utf8ToUtf16(file.string());
    return domainset::OpenDocument(context, nullptr, nullptr, nullptr, nullptr);
}

// The parameter record points into the path member, which is declared first and so is ready by
// then. The object should stay where it was made, since a copy's record would still point at the
// first one's text.
SaveTarget::SaveTarget(const std::filesystem::path& file, uint32_t flags)
    : path(Charsetkit::Utf8ToUtf16(file.string())),
      params{static_cast<int32_t>(sizeof(_PDDocSaveParamsRec)), flags, nullptr, path.c_str(), nullptr, nullptr, nullptr}
{
}

std::u16string Title(ServiceObject* document)
{
    const char16_t* text = nullptr;
    EXPECT_EQ(0, Call<BLDocumentApi::TextOutFn>(document, BLDocumentApi::kGetTitle, &text));
    return text != nullptr ? text : u"";
}

std::u16string Path(ServiceObject* document)
{
    const char16_t* text = nullptr;
    EXPECT_EQ(0, Call<BLDocumentApi::TextOutFn>(document, BLDocumentApi::kGetFilePath, &text));
    return text != nullptr ? text : u"";
}

bool Modified(ServiceObject* document)
{
    PDBool modified = 0;
    EXPECT_EQ(0, Call<BLDocumentApi::FlagOutFn>(document, BLDocumentApi::kIsModified, &modified));
    return modified != 0;
}

uint32_t LockedState(ServiceObject* document)
{
    // Lies outside the states 0 to 3, so a call that writes nothing is noticed.
    uint32_t state = 99;
    EXPECT_EQ(0, Call<BLDocumentApi::CountFn>(document, BLDocumentApi::kGetLockedState, &state));
    return state;
}

DocumentEvents::DocumentEvents(ServiceObject* document)
{
    using namespace BLDocumentApi::Subscriptions;
    // The handlers capture this, so the recorder must outlive its subscriptions. That set is the
    // last member declared and so is destroyed first, while the mutex and lines still exist.
    SOEvent::AddTo(subscriptions_,
        OnPageContentChanged::Subscribe(document, [this](uint32_t page, const SLRectF*, uint32_t count) {
            Add("content " + std::to_string(page) + " " + std::to_string(count));
        }));
    SOEvent::AddTo(subscriptions_,
        OnLockedStateChanged::Subscribe(document, [this](uint32_t state) { Add("locked " + std::to_string(state)); }));
    SOEvent::AddTo(subscriptions_, OnModifiedChanged::Subscribe(document, [this](int32_t modified) {
        Add("modified " + std::to_string(modified));
    }));
    SOEvent::AddTo(subscriptions_, OnDocumentSigned::Subscribe(document, [this](uintptr_t first, uintptr_t second) {
        Add("signed " + std::to_string(first) + " " + std::to_string(second));
    }));
    SOEvent::AddTo(subscriptions_,
        OnUndoRedo::Subscribe(document, [this](int32_t undo) { Add("undo " + std::to_string(undo)); }));
    EXPECT_EQ(5u, subscriptions_.size());
}

std::vector<std::string> DocumentEvents::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Handing over and emptying happen under one lock, so a line added from another thread falls
    // into this result or the next, not both.
    return std::exchange(lines_, {});
}

void DocumentEvents::Add(std::string line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
}

} // namespace doctest
