// The recent-documents list: filled by the document manager's open events,
// kept in the settings store and read back by a new list.
#include "DocumentTestSupport.h"

#include <docmanager/BLDocManagerImpl.h>
#include <docmanager/RecentDocumentList.h>
#include <docmanager/RecentDocumentListInternalImpl.h>

#include <bl/RecentDocumentList.h>
#include <bl/details/DocManager.h>
#include <bl/details/Document.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/Settings.h>
#include <task/details/ExecuteNotificationController.h>
#include <task/details/TaskExecuter.h>

#include <sys/time.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace doctest;
using namespace domainset;
using Item = BLRecentDocumentListApi::BLRecentDocumentItem;

std::u16string U16(const std::filesystem::path& path)
{
    return Charsetkit::Utf8ToUtf16(path.string());
}

Settings::NodePtr StoreNode()
{
    return Settings::OpenApplicationRoot()->GetOptionsNode()->GetNode(u"RecentDocuments");
}

// The stored entries in number order, read by number as a new list reads
// them: "Path" of each, or "-" for a number with no node.
std::vector<std::string> StoredPaths()
{
    std::vector<std::string> paths;
    const auto list = StoreNode()->GetNode(u"List");
    if (!list->IsNodeExists()) {
        return paths;
    }
    const uint32_t count = list->EnumerateChildNodes()->size();
    for (uint32_t i = 0; i < count; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "%03u", i);
        const auto entry = list->GetNode(Charsetkit::Utf8ToUtf16(name));
        paths.push_back(entry->IsNodeExists() && entry->IsValueExists(u"Path")
                ? Charsetkit::Utf16ToUtf8(entry->GetString(u"Path"))
                : "-");
    }
    return paths;
}

std::vector<std::string> Paths(ServiceObject* list)
{
    uint32_t count = 0;
    EXPECT_EQ(0, BLRecentDocumentListApi::GetCount(list, &count));
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < count; ++i) {
        Item item{};
        EXPECT_EQ(0, BLRecentDocumentListApi::GetItem(list, i, &item));
        paths.push_back(Charsetkit::Utf16ToUtf8(std::u16string(item.path, item.pathLength)));
    }
    return paths;
}

// Counts the executer's running tasks. The list makes each thumbnail on a
// worker and then rewrites the store, so that the store is read only once
// the workers have been quiet for a while.
class TaskWatch {
public:
    TaskWatch()
    {
        BasicServiceObjectPtr executer = SP::QueryServiceObject(TaskExecuterApi::kServiceName);
        BasicServiceObjectPtr notification;
        TaskExecuterApi::GetExecuteNotification(executer.get(), notification.Receive());
        const auto ended = [this] {
            std::lock_guard guard(mutex_);
            --running_;
        };
        SOEvent::AddTo(subscriptions_,
            ExecuteNotification::EventSubscription_OnTaskBegin::Subscribe(notification.get(),
                [this](ServiceObject*, ServiceObject*, int32_t) {
                    std::lock_guard guard(mutex_);
                    ++running_;
                }));
        SOEvent::AddTo(subscriptions_,
            ExecuteNotification::EventSubscription_OnTaskEnd::Subscribe(notification.get(),
                [ended](ServiceObject*, int32_t) { ended(); }));
        SOEvent::AddTo(subscriptions_,
            ExecuteNotification::EventSubscription_OnTaskFail::Subscribe(notification.get(),
                [ended](ServiceObject*, int32_t, int32_t, const char16_t*) { ended(); }));
    }

    // Returns once no task has run for three checks in a row.
    void Settle()
    {
        for (int quiet = 0; quiet < 3;) {
            const bool idle = Idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            quiet = idle && Idle() ? quiet + 1 : 0;
        }
    }

private:
    bool Idle()
    {
        std::lock_guard guard(mutex_);
        return running_ == 0;
    }

    std::mutex mutex_;
    int running_ = 0;
    SOEvent::SubscriptionSet subscriptions_;
};

class RecentDocumentListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDocumentModel();
        tasks_ = std::make_unique<TaskWatch>();
        const auto node = StoreNode();
        if (node->IsNodeExists()) {
            node->ClearNode();
        }
        ASSERT_FALSE(node->IsValueExists(u"Capacity"));
        folder_ = Scratch();
        manager_ = CreateDocManager();
    }

    // A saved one-page PDF titled by its name.
    std::string MakePdf(const std::string& name)
    {
        BasicServiceObjectPtr document = NewDocument(1);
        SaveTarget target(folder_ / name);
        EXPECT_EQ(0, Call<BLDocumentApi::SaveFn>(document.get(), BLDocumentApi::kSave, &target.params));
        return (folder_ / name).string();
    }

    BasicServiceObjectPtr List()
    {
        EXPECT_EQ(0, BLDocManagerApi::InitRecentDocumentList(manager_.get()));
        BasicServiceObjectPtr list;
        EXPECT_EQ(0, BLDocManagerApi::GetRecentDocumentList(manager_.get(), list.Receive()));
        return list;
    }

    // A synchronous open through the manager, with extra open flags; the
    // document is closed again at once.
    void Open(const std::string& path, int32_t extraFlags = 0)
    {
        using namespace BLDocManagerApi;
        const std::u16string wide = Charsetkit::Utf8ToUtf16(path);
        BasicServiceObjectPtr document;
        int32_t id = 0;
        const OpenDocumentExParams params{
            wide.c_str(), u"", kOpenSendEvents | kOpenRegister | extraFlags, nullptr, nullptr, document.Receive(), &id};
        Call<OpenDocumentExFn>(manager_.get(), kOpenDocumentEx, &params);
        if (document) {
            Call<CloseDocumentFn>(manager_.get(), kCloseDocument, 0u, document.get());
        }
        tasks_->Settle();
    }

    void TearDown() override { tasks_->Settle(); }

    std::unique_ptr<TaskWatch> tasks_;
    std::filesystem::path folder_;
    BasicServiceObjectPtr manager_;
};

TEST_F(RecentDocumentListTest, OpenedFilesAreKeptMostRecentFirstWithinTheCapacityAndReloaded)
{
    const std::string a = MakePdf("a.pdf"), b = MakePdf("b.pdf"), c = MakePdf("c.pdf"), d = MakePdf("d.pdf");
    BasicServiceObjectPtr list = List();
    ASSERT_TRUE(list);
    // A store without a capacity gets the default one at once.
    EXPECT_EQ(10, StoreNode()->GetInt(u"Capacity"));
    EXPECT_EQ(0, BLRecentDocumentListApi::SetCapacity(list.get(), 3u));
    EXPECT_EQ(3, StoreNode()->GetInt(u"Capacity"));
    for (const auto& path : {a, b, c, d}) {
        Open(path);
    }
    const std::vector<std::string> expected{d, c, b};
    EXPECT_EQ(expected, Paths(list.get()));
    EXPECT_EQ(expected, StoredPaths());

    Item item{};
    ASSERT_EQ(0, BLRecentDocumentListApi::GetItem(list.get(), 0u, &item));
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(d)), item.fileSize);
    EXPECT_NE(0, item.modificationDate.year);
    EXPECT_EQ(5, Call<BLRecentDocumentListApi::GetItemFn>(list.get(), BLRecentDocumentListApi::kGetItem, 3u, &item));

    // Opening again moves an entry to the front; a file opened as "not
    // recent" is left out.
    Open(b);
    Open(a, BLDocManagerApi::kOpenNotRecent);
    EXPECT_EQ((std::vector<std::string>{b, d, c}), Paths(list.get()));

    // A new list reads the store; a file deleted meanwhile is dropped.
    list.Reset();
    manager_.Reset();
    std::filesystem::remove(d);
    BasicServiceObjectPtr again = CreateRecentDocumentList();
    EXPECT_EQ((std::vector<std::string>{b, c}), Paths(again.get()));

    EXPECT_EQ(5, Call<BLRecentDocumentListApi::IndexFn>(again.get(), BLRecentDocumentListApi::kRemoveItem, 2u));
    EXPECT_EQ(0, BLRecentDocumentListApi::RemoveItem(again.get(), 0u));
    EXPECT_EQ((std::vector<std::string>{c}), StoredPaths());
    EXPECT_EQ(0, BLRecentDocumentListApi::Clear(again.get()));
    EXPECT_TRUE(StoredPaths().empty());
}

TEST_F(RecentDocumentListTest, AnEntryThatCannotBeStoredLeavesNoGapInTheNumbers)
{
    const std::string a = MakePdf("a.pdf"), b = MakePdf("b.pdf"), c = MakePdf("c.pdf"), d = MakePdf("d.pdf");
    BasicServiceObjectPtr list = List();
    for (const auto& path : {a, b, c}) {
        Open(path);
    }
    std::filesystem::remove(b);
    Open(d);
    // B stays in memory but is not stored; the numbers run on without it,
    // so a new list still finds every stored entry.
    EXPECT_EQ((std::vector<std::string>{d, c, b, a}), Paths(list.get()));
    EXPECT_EQ((std::vector<std::string>{d, c, a}), StoredPaths());
    list.Reset();
    manager_.Reset();
    BasicServiceObjectPtr again = CreateRecentDocumentList();
    EXPECT_EQ((std::vector<std::string>{d, c, a}), Paths(again.get()));
}

TEST_F(RecentDocumentListTest, DamagedStoredValuesLoadWhatTheyCan)
{
    const std::string good = MakePdf("good.pdf"), other = MakePdf("other.pdf"), shouting = MakePdf("GOOD.pdf");
    std::ofstream(folder_ / "empty.pdf").close();
    const auto node = StoreNode();
    node->CreateNode();
    node->SetInt(u"Capacity", -1);
    const auto list = node->GetNode(u"List");
    list->CreateNode();
    const std::vector<std::string> stored{
        (folder_ / "gone.pdf").string(), "", good, shouting, (folder_ / "empty.pdf").string(), other};
    for (size_t i = 0; i < stored.size(); ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "%03zu", i);
        const auto entry = list->GetNode(Charsetkit::Utf8ToUtf16(name));
        entry->CreateNode();
        if (!stored[i].empty()) {
            entry->SetString(u"Path", Charsetkit::Utf8ToUtf16(stored[i]));
        } else {
            entry->SetInt(u"FileSize", 10);
        }
    }
    // A thumbnail whose dimensions are missing loads without them.
    const uint8_t bytes[] = {1, 2, 3};
    list->GetNode(u"005")->SetBinary(u"Thumbnail", bytes, sizeof bytes);

    // The refused capacity falls back to the default instead of failing
    // the list; a missing, unnamed or empty file and a second spelling of
    // a loaded path are left out.
    BasicServiceObjectPtr loaded = List();
    ASSERT_TRUE(loaded);
    EXPECT_EQ((std::vector<std::string>{good, other}), Paths(loaded.get()));
    EXPECT_EQ(10, node->GetInt(u"Capacity"));
    Item item{};
    ASSERT_EQ(0, BLRecentDocumentListApi::GetItem(loaded.get(), 1u, &item));
    ASSERT_EQ(3u, item.thumbnailSize);
    EXPECT_EQ(3, item.thumbnail[2]);
    EXPECT_EQ(0, item.thumbnailWidth);

    // A capacity above the ring's limit is refused and changes nothing.
    EXPECT_EQ(4,
        Call<BLRecentDocumentListApi::IndexFn>(loaded.get(), BLRecentDocumentListApi::kSetCapacity, 536870912u));
    EXPECT_EQ(10, node->GetInt(u"Capacity"));
    EXPECT_EQ(0, BLRecentDocumentListApi::SetCapacity(loaded.get(), 536870911u));
}

// A thumbnail that comes after its entry left the list, or after the list
// ended, changes neither the list nor the store; one for an entry still
// listed is stored.
TEST_F(RecentDocumentListTest, ALateThumbnailStoresNothingOnceItsEntryOrTheListIsGone)
{
    const std::string a = MakePdf("a.pdf"), b = MakePdf("b.pdf");
    BasicServiceObjectPtr document = OpenFile(a);
    const auto thumbnailStored = [] {
        return StoreNode()->GetNode(u"List")->GetNode(u"000")->IsValueExists(u"Thumbnail");
    };
    // Pushed without a document, so that no thumbnail task of its own runs;
    // the size a document would give makes the entry storable.
    const auto ring = RecentDocumentListInternalImpl::Create();
    const auto push = [&ring](const std::string& path) {
        ASSERT_TRUE(ring->Push(U16(path), nullptr));
        ring->At(0)->fileSize = static_cast<int64_t>(std::filesystem::file_size(path));
    };
    push(a);
    ASSERT_TRUE(ring->UpdateThumbnail(ring->At(0), document.get()));
    ASSERT_TRUE(thumbnailStored());

    // Cleared while the page was drawn: the store stays empty.
    push(b);
    RecentDocumentListInternalImpl::ItemPtr held = ring->At(0);
    ring->Clear();
    EXPECT_FALSE(ring->UpdateThumbnail(held, document.get()));
    EXPECT_TRUE(StoredPaths().empty());

    // Pushed out of the list by a smaller capacity.
    ring->SetCapacity(1);
    push(b);
    held = ring->At(0);
    push(a);
    ring->UpdateSettings();
    EXPECT_FALSE(ring->UpdateThumbnail(held, document.get()));
    EXPECT_FALSE(thumbnailStored());

    // The list's service object has gone; the store is another run's now.
    held = ring->At(0);
    ring->Detach();
    StoreNode()->ClearNode();
    EXPECT_FALSE(ring->UpdateThumbnail(held, document.get()));
    EXPECT_FALSE(StoreNode()->IsValueExists(u"Capacity"));
}

// Each value set is a durable rewrite of the settings file, so a thumbnail
// goes into its own entry's node alone; when that node no longer holds the
// entry (another process rewrote the list), the whole list is written again.
TEST_F(RecentDocumentListTest, AThumbnailIsWrittenIntoItsOwnEntryOnly)
{
    const std::string a = MakePdf("a.pdf"), b = MakePdf("b.pdf");
    BasicServiceObjectPtr document = OpenFile(a);
    const auto ring = RecentDocumentListInternalImpl::Create();
    const auto push = [&ring](const std::string& path) {
        ASSERT_TRUE(ring->Push(U16(path), nullptr));
        ring->At(0)->fileSize = static_cast<int64_t>(std::filesystem::file_size(path));
        ring->UpdateSettings();
    };
    const auto entry = [](const char16_t* name) { return StoreNode()->GetNode(u"List")->GetNode(name); };
    struct Case {
        const char* name;
        bool listRewrittenElsewhere;
    };
    for (const Case& c : {Case{"own node", false}, Case{"node taken by another run", true}}) {
        SCOPED_TRACE(c.name);
        ring->Clear();
        push(a);
        push(b); // b is entry 000, a entry 001
        entry(u"000")->SetString(u"Marker", u"kept");
        if (c.listRewrittenElsewhere) {
            entry(u"001")->SetString(u"Path", U16(b));
        }
        ASSERT_TRUE(ring->UpdateThumbnail(ring->At(1), document.get()));
        EXPECT_EQ(U16(a), entry(u"001")->GetString(u"Path"));
        EXPECT_TRUE(entry(u"001")->IsValueExists(u"Thumbnail"));
        EXPECT_TRUE(entry(u"001")->IsValueExists(u"ThumbnailDimensions"));
        EXPECT_FALSE(entry(u"000")->IsValueExists(u"Thumbnail"));
        EXPECT_EQ(!c.listRewrittenElsewhere, entry(u"000")->IsValueExists(u"Marker"));
    }
}

TEST_F(RecentDocumentListTest, OpeningAnEntryNeedsTheUserInterface)
{
    const std::string a = MakePdf("a.pdf");
    BasicServiceObjectPtr list = List();
    Open(a);
    using namespace BLRecentDocumentListApi;
    EXPECT_EQ(5, Call<IndexFn>(list.get(), kOpenRecentDocumentByIndex, 1u));
    EXPECT_EQ(6, Call<IndexFn>(list.get(), kOpenRecentDocumentByIndex, 0u));
    EXPECT_EQ(3,
        Call<AddItemFn>(list.get(), kAddItem, static_cast<const char16_t*>(nullptr),
            static_cast<ServiceObject*>(nullptr)));
    EXPECT_EQ(3, Call<CountOutFn>(list.get(), kGetCount, static_cast<uint32_t*>(nullptr)));
    // A failed open reported outside an opening leaves the entry.
    std::ofstream(folder_ / "broken.pdf") << "%PDF-1.4 broken";
    Open((folder_ / "broken.pdf").string());
    EXPECT_EQ((std::vector<std::string>{a}), Paths(list.get()));
}

TEST(RecentDocumentItem, SizesAreStoredAsTheirLowWordsAndReadBackSigned)
{
    StartDocumentModel();
    const std::filesystem::path folder = Scratch();
    const struct {
        uintmax_t size;
        int32_t stored;
    } cases[] = {{1234, 1234}, {5000000000u, 705032704}, {3000000000u, -1294967296}};
    const auto node = Settings::OpenApplicationRoot()->GetOptionsNode()->GetNode(u"RecentItemTest");
    for (const auto& test : cases) {
        const std::filesystem::path file = folder / "sparse.pdf";
        std::ofstream(file).close();
        std::filesystem::resize_file(file, test.size);
        if (node->IsNodeExists()) {
            node->DeleteNode();
        }
        RecentDocumentListInternalImpl::Item item;
        item.path = U16(file);
        item.fileSize = static_cast<int64_t>(test.size);
        ASSERT_TRUE(item.Save(*node));
        EXPECT_EQ(test.stored, node->GetInt(u"FileSize")) << test.size;
        RecentDocumentListInternalImpl::Item back;
        back.Load(*node);
        EXPECT_EQ(test.stored, back.fileSize) << test.size;
    }
    node->DeleteNode();
}

TEST(RecentDocumentItem, DamagedStoredValuesAreBoundedOrRefused)
{
    StartDocumentModel();
    const std::filesystem::path folder = Scratch();
    const std::filesystem::path file = folder / "stored.pdf";
    std::ofstream(file) << "%PDF-1.4";
    const auto node = Settings::OpenApplicationRoot()->GetOptionsNode()->GetNode(u"RecentItemTest");
    const auto fresh = [&] {
        if (node->IsNodeExists()) {
            node->DeleteNode();
        }
        node->CreateNode();
        node->SetString(u"Path", U16(file));
    };
    // Dimensions out of range read as none, the entry stays.
    fresh();
    const int32_t dimensions[2] = {-5, 1 << 30};
    node->SetBinary(u"ThumbnailDimensions", reinterpret_cast<const uint8_t*>(dimensions), sizeof dimensions);
    // A date of the wrong length reads as no date rather than dropping the
    // entry.
    const uint8_t longDate[16] = {0xE8, 0x07, 5, 0, 6, 0};
    node->SetBinary(u"DateCreated", longDate, sizeof longDate);
    RecentDocumentListInternalImpl::Item item;
    item.Load(*node);
    EXPECT_EQ(item.thumbnailWidth, 0);
    EXPECT_EQ(item.thumbnailHeight, 0);
    EXPECT_EQ(item.created.year, 0);
    // A path that holds a NUL, or is longer than any stored one, is refused.
    for (const std::u16string& path : {U16(file) + std::u16string(1, u'\0') + u"x", std::u16string(9000, u'a')}) {
        fresh();
        node->SetString(u"Path", path);
        RecentDocumentListInternalImpl::Item refused;
        EXPECT_THROW(refused.Load(*node), ServiceObjectException);
    }
    node->DeleteNode();
}

TEST(RecentDocumentItem, TheFileDateIsUtcWithOffsetZero)
{
    const std::filesystem::path folder = Scratch();
    const std::filesystem::path file = folder / "dated.pdf";
    std::ofstream(file) << "x";
    // 2021-03-04 05:06:07 UTC.
    const timeval times[2] = {{1614834367, 0}, {1614834367, 0}};
    ASSERT_EQ(0, ::utimes(file.c_str(), times));
    const char* previous = std::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    PDDateRec date{};
    ASSERT_TRUE(FileDateRecord(U16(file), date));
    if (previous != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    EXPECT_EQ((std::vector<int>{2021, 3, 4, 5, 6, 7, 0}),
        (std::vector<int>{date.year, date.month, date.day, date.hour, date.minute, date.second, date.utcOffsetHours}));
    const auto bytes = EncodeDateRecord(date);
    ASSERT_EQ(14u, bytes.size());
    EXPECT_EQ(0xE5, bytes[0]);
    EXPECT_EQ(0x07, bytes[1]);
    const PDDateRec back = DecodeDateRecord(bytes.data());
    EXPECT_EQ(date.second, back.second);
}

} // namespace
