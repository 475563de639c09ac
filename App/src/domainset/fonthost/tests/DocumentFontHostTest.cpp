// The font host through its entries: the selection it starts from, the
// event each setter raises, the enumerations handed to the document table,
// and its subscriptions.
#include "fonthost/DocumentFontHost.h"

#include "TestSupport.h"
#include "services-test/TestEnvironment.h"

#include <ZURA/HFTSlots.h>
#include <atom/atom.h>

#include <support-proxy/Options.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace BLFontHostApi {
bool operator==(const SelectedFont& a, const SelectedFont& b)
{
    return a.family.family == b.family.family && a.family.format == b.family.format && a.style == b.style
        && a.size == b.size && a.color == b.color;
}
} // namespace BLFontHostApi

namespace {

using namespace BLFontHostApi;
using Ptr = SODetails::BasicServiceObjectPtr;

// The options read and write the settings of a scratch home of this
// process, never the user's.
struct ScratchHome : ::testing::Environment {
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("domainset-fonts-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            environment.Set(name, (root / name).string());
        }
        sotest::UseBuildModules();
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
    servicetest::EnvironmentGuard environment;
};
const auto* const kEnvironment [[maybe_unused]] = ::testing::AddGlobalTestEnvironment(new ScratchHome);

int32_t AtomOf(const char16_t* name)
{
    int32_t atom = -1;
    EXPECT_EQ(SLGetAtomFromStringW(name, &atom), 0);
    return atom;
}

// One event as a subscriber saw it.
struct Seen {
    SelectedFont font;
    uint32_t change;
    int subscriber;
};

// A subscriber to OnSelectedFontChanged that records what it is told in a
// shared list and counts its release.
struct Subscriber {
    int id = 0;
    std::vector<Seen>* log = nullptr;
    int released = 0;
    static void SL_STDCALL Changed(const SelectedFont* font, uint32_t change, void* self)
    {
        auto* s = static_cast<Subscriber*>(self);
        s->log->push_back({*font, change, s->id});
    }
    static void SL_STDCALL Release(void* self) { ++static_cast<Subscriber*>(self)->released; }
    void* SubscribeTo(ServiceObject* host)
    {
        return SOEvent::SubscribeAt<const SelectedFont*, uint32_t>(host, kOnSelectedFontChanged, &Changed, &Release,
            this);
    }
};

// The entry's own status: the typed calls raise a failing one instead.
template <class Fn, class... Args>
int32_t Status(ServiceObject* host, uint32_t entry, Args... args)
{
    return SODetails::EntryAt<Fn>(host, entry)(host, args...);
}

const SelectedFont kStart{{7, 0}, 3, 10, 0xFF102030};

TEST(DocumentFontHost, StartsFromTheFontsOptions)
{
    auto& fonts = __TypeSettingOptions::Instance().Fonts;
    struct Case {
        const char16_t* family;
        int32_t format, expectedFormat;
        int32_t size;
    };
    for (const Case c : {Case{u"Arial", 5, 1, 12}, {u"Arial", 0, 0, 9}, {u"Liberation Serif", 1, 1, 30},
             {u"Arial", -1, 1, 12}, {u"Arial", 2, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.format));
        TypedValue::Set(fonts.DefaultFontFamily, std::u16string(c.family));
        TypedValue::Set(fonts.DefaultFontFormat, c.format);
        TypedValue::Set(fonts.DefaultFontSize, c.size);
        const Ptr host = domainset::CreateDocumentFontHost(nullptr, nullptr);
        SelectedFont font{};
        ASSERT_EQ(GetSelectedFont(host.get(), &font), 0);
        EXPECT_EQ(font, (SelectedFont{{AtomOf(c.family), c.expectedFormat}, 0, c.size, 0xFF000000u}));
    }
    // A family name that gives no atom leaves the family at -1.
    TypedValue::Set(fonts.DefaultFontFamily, std::u16string(1, char16_t(0xD800)));
    EXPECT_EQ(domainset::InitialSelectedFont().family.family, -1);
}

// Each setter stores its value and raises the event once, with its own bit
// and a copy of the whole selection after the change, to every subscriber
// in the order they subscribed; the same value again raises it again.
TEST(DocumentFontHost, EverySetterRaisesItsChangeWithTheSelectionAfterIt)
{
    std::vector<Seen> log;
    Subscriber first{1, &log};
    Subscriber second{2, &log};
    Ptr host = domainset::CreateDocumentFontHost(nullptr, nullptr, kStart);
    ASSERT_EQ(host->tableSize, kTableSize);
    ASSERT_NE(first.SubscribeTo(host.get()), nullptr);
    void* secondHandle = second.SubscribeTo(host.get());
    ASSERT_NE(secondHandle, nullptr);

    struct Case {
        const char* name;
        std::function<int32_t(ServiceObject*)> set;
        uint32_t change;
        SelectedFont after;
    };
    const Case cases[] = {
        {"family",
            [](ServiceObject* h) {
                return SetFontFamily(h, FontFamily{42, 1});
            },
            kFamilyChanged, {{42, 1}, 3, 10, 0xFF102030}},
        {"style", [](ServiceObject* h) { return SetFontStyle(h, 2); }, kStyleChanged, {{42, 1}, 2, 10, 0xFF102030}},
        {"size", [](ServiceObject* h) { return SetFontSize(h, 12); }, kSizeChanged, {{42, 1}, 2, 12, 0xFF102030}},
        {"same size", [](ServiceObject* h) { return SetFontSize(h, 12); }, kSizeChanged, {{42, 1}, 2, 12, 0xFF102030}},
        {"colour", [](ServiceObject* h) { return SetTextColor(h, 0x80FF0000u); }, kColorChanged,
            {{42, 1}, 2, 12, 0x80FF0000u}},
        {"size by name", [](ServiceObject* h) { return h->InvokeMethod(h, "SetFontSize", 14); }, kSizeChanged,
            {{42, 1}, 2, 14, 0x80FF0000u}},
        {"family by name",
            [](ServiceObject* h) {
                return h->InvokeMethod(h, "SetFontFamily", FontFamily{5, 0});
            },
            kFamilyChanged, {{5, 0}, 2, 14, 0x80FF0000u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        ASSERT_EQ(c.set(host.get()), 0);
        ASSERT_EQ(log.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(log[i].subscriber, int(i) + 1);
            EXPECT_EQ(log[i].change, c.change);
            EXPECT_EQ(log[i].font, c.after);
        }
        SelectedFont now{};
        ASSERT_EQ(GetSelectedFont(host.get(), &now), 0);
        EXPECT_EQ(now, c.after);
    }

    EXPECT_EQ(Status<GetSelectedFontFn>(host.get(), kGetSelectedFont, nullptr), 3);
    EXPECT_EQ((SOEvent::UnsubscribeAt<const SelectedFont*, uint32_t>(host.get(), kOnSelectedFontChanged, secondHandle)),
        0);
    EXPECT_EQ(second.released, 1);
    log.clear();
    ASSERT_EQ(SetFontStyle(host.get(), 1), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].subscriber, 1);
    // The host releases the subscriptions it still holds when it goes (the
    // subscribers outlive it).
    host.Reset();
    EXPECT_EQ(first.released, 1);
    EXPECT_EQ(second.released, 1);
}

// A subscriber's error ends the notification: later subscribers hear
// nothing, the entry returns the error, and the new value stays.
TEST(DocumentFontHost, ASubscribersErrorEndsTheNotificationAndIsReturned)
{
    struct Failing {
        static void SL_STDCALL Changed(const SelectedFont*, uint32_t, void*)
        {
            SO_THROW(0x2345, u"The subscriber failed.");
        }
    };
    std::vector<Seen> log;
    Subscriber after{2, &log};
    Ptr host = domainset::CreateDocumentFontHost(nullptr, nullptr, kStart);
    ASSERT_NE((SOEvent::SubscribeAt<const SelectedFont*, uint32_t>(host.get(), kOnSelectedFontChanged,
                  &Failing::Changed, nullptr, nullptr)),
        nullptr);
    ASSERT_NE(after.SubscribeTo(host.get()), nullptr);
    EXPECT_EQ(Status<SetFontSizeFn>(host.get(), kSetFontSize, 99), 0x2345);
    EXPECT_TRUE(log.empty());
    SelectedFont now{};
    ASSERT_EQ(GetSelectedFont(host.get(), &now), 0);
    EXPECT_EQ(now.size, 99);
    // The event's lock was let go: the next change notifies again.
    EXPECT_EQ(Status<SetFontSizeFn>(host.get(), kSetFontSize, 98), 0x2345);
    host.Reset();
}

TEST(DocumentFontHost, UpdateFontsTellsEverySubscriberWithItsUserData)
{
    struct Counter {
        static void SL_STDCALL Updated(void* count) { ++*static_cast<int*>(count); }
    };
    int a = 0;
    int b = 0;
    Ptr host = domainset::CreateDocumentFontHost(nullptr, nullptr, kStart);
    EXPECT_EQ(UpdateFonts(host.get()), 0) << "no subscriber";
    ASSERT_NE(SOEvent::SubscribeAt<>(host.get(), kOnFontsUpdated, &Counter::Updated, nullptr, &a), nullptr);
    ASSERT_NE(SOEvent::SubscribeAt<>(host.get(), kOnFontsUpdated, &Counter::Updated, nullptr, &b), nullptr);
    EXPECT_EQ(UpdateFonts(host.get()), 0);
    EXPECT_EQ(host->InvokeMethod(host.get(), "UpdateFonts"), 0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    host.Reset();
}

// A stand-in document table: its two enumeration slots record what they
// are handed and answer a status the host does not pass on.
struct EnumRecord {
    static inline int calls = 0;
    static inline PDDoc doc = nullptr;
    static inline PDFontEnumCallback callback = nullptr;
    static inline void* context = nullptr;
    static int32_t ZURA_STDCALL System(PDFontEnumCallback cb, void* data)
    {
        ++calls;
        callback = cb;
        context = data;
        return 7;
    }
    static int32_t ZURA_STDCALL Document(PDDoc d, PDFontEnumCallback cb, void* data)
    {
        doc = d;
        return System(cb, data) + 3;
    }
};

TEST(DocumentFontHost, EnumerationsHandTheCallbackToTheDocumentTable)
{
    std::vector<HFTEntry> table(static_cast<size_t>(ZURA::TableInfo(ZURA::HFTTableId::Docgraph).size), nullptr);
    table[ZURA::SlotOf(ZURA::HFTTableId::Docgraph, "PDEnumSystemFonts")] =
        reinterpret_cast<HFTEntry>(&EnumRecord::System);
    table[ZURA::SlotOf(ZURA::HFTTableId::Docgraph, "PDDocEnumFonts")] =
        reinterpret_cast<HFTEntry>(&EnumRecord::Document);
    PDDoc doc = reinterpret_cast<PDDoc>(&table);
    const PDFontEnumCallback callback = [](const _PDFontFamilyRec*, void*) -> int32_t { return 0; };
    int context = 0;
    Ptr host = domainset::CreateDocumentFontHost(doc, table.data(), kStart);

    EXPECT_EQ(EnumSystemFonts(host.get(), callback, &context), 0);
    EXPECT_EQ(EnumRecord::calls, 1);
    EXPECT_EQ(EnumRecord::callback, callback);
    EXPECT_EQ(EnumRecord::context, &context);
    EXPECT_EQ(EnumDocumentFonts(host.get(), callback, &context), 0);
    EXPECT_EQ(EnumRecord::calls, 2);
    EXPECT_EQ(EnumRecord::doc, doc);
    EXPECT_EQ(EnumRecord::context, &context);

    EXPECT_EQ(Status<EnumSystemFontsFn>(host.get(), kEnumSystemFonts, PDFontEnumCallback(nullptr), &context), 3);
    EXPECT_EQ(Status<EnumDocumentFontsFn>(host.get(), kEnumDocumentFonts, PDFontEnumCallback(nullptr), &context), 3);
    EXPECT_EQ(EnumRecord::calls, 2);
}

} // namespace
