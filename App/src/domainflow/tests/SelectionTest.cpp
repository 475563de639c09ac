// The selection registries, the "TextCopy" selection's answers before it has
// a range, and the process clipboard's open, close and put rules, through
// their tables as the provider hands them out.
#include <bl/details/Selections.h>
#include <support-proxy/WinServicesSlots.h>

#include "TestSupport.h"

#include <atom/atom.h>
#include <service-common/ServiceProvider.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using SODetails::BasicServiceObjectPtr;

int32_t Atom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

template <class Fn, class... A>
int32_t Raw(ServiceObject* object, uint32_t entry, A... args)
{
    return SODetails::EntryAt<Fn>(object, entry)(object, args...);
}

// The status of a call through the typed wrappers, which raise every
// failure as the callee's error.
template <class Call>
int32_t Code(Call call)
{
    try {
        return call();
    } catch (const ServiceObjectException& error) {
        return error.Code();
    }
}

// The module folder of this build, for every test of the program.
class BuildModules : public ::testing::Environment {
public:
    void SetUp() override { sotest::UseBuildModules(); }
};
const auto* const g_modules = ::testing::AddGlobalTestEnvironment(new BuildModules);

BasicServiceObjectPtr NewSelection(ServiceObject* service, const char* type)
{
    BasicServiceObjectPtr selection;
    EXPECT_EQ(0, BLSelectionServiceApi::CreateSelection(service, Atom(type), selection.Receive()));
    return selection;
}

// A "TextCopy" selection before Init: the entries that need a range answer
// 1, null arguments 3, and it holds no quads.
void ExpectUninitialisedAnswers(ServiceObject* selection)
{
    float point[2] = {1, 1};
    uint8_t hit = 0;
    int32_t page = -1;
    float rect[4] = {};
    EXPECT_EQ(1, Code([&] { return BLSelectionApi::HitTest(selection, 0, point, &hit); }));
    EXPECT_EQ(3, Code([&] { return BLSelectionApi::HitTest(selection, 0, nullptr, &hit); }));
    EXPECT_EQ(1, Code([&] { return BLSelectionApi::GetDestination(selection, &page, rect); }));
    EXPECT_EQ(1, Code([&] { return BLSelectionApi::Done(selection); }));
    int32_t quads = -1;
    EXPECT_EQ(0, BLSelectionApi::GetNumQuads(selection, &quads));
    EXPECT_EQ(0, quads);
}

// The first service of the process takes the "TextCopy" type from the
// module's list; everything else is checked on it, in one test, since a
// later service starts empty.
TEST(Selections, TheSelectionServiceRegistersCreatesAndForgetsTypes)
{
    BasicServiceObjectPtr service;
    try {
        service = SP::QueryServiceObject(BLSelectionServiceApi::kServiceName);
    } catch (const ServiceObjectException& error) {
        FAIL() << std::string(error.Message().begin(), error.Message().end());
    }
    ASSERT_TRUE(service);
    BasicServiceObjectPtr selection = NewSelection(service.get(), "TextCopy");
    ASSERT_TRUE(selection);
    int32_t type = -1;
    EXPECT_EQ(0, BLSelectionApi::GetType(selection.get(), &type));
    EXPECT_EQ(Atom("TextCopy"), type);
    ExpectUninitialisedAnswers(selection.get());
    EXPECT_FALSE(NewSelection(service.get(), "NoSuchSelection"));
    EXPECT_EQ(3,
        Raw<BLSelectionServiceApi::CreateSelectionFn>(service.get(), BLSelectionServiceApi::kCreateSelection,
            Atom("TextCopy"), static_cast<ServiceObject**>(nullptr)));

    // A second factory for a type leaves the first in place.
    BasicServiceObjectPtr other = SP::QueryServiceObject(BLSelectionServiceApi::kServiceName);
    EXPECT_EQ(3, Code([&] { return BLSelectionServiceApi::RegisterSelectionFactory(service.get(), -1, other.get()); }));
    EXPECT_EQ(3, Code([&] {
        return BLSelectionServiceApi::RegisterSelectionFactory(service.get(), Atom("TextCopy"), nullptr);
    }));
    EXPECT_EQ(0, BLSelectionServiceApi::RegisterSelectionFactory(service.get(), Atom("TextCopy"), other.get()));
    BasicServiceObjectPtr again = NewSelection(service.get(), "TextCopy");
    ASSERT_TRUE(again);
    EXPECT_STREQ("BLSelection", again->interfaceName);

    EXPECT_EQ(3, Code([&] { return BLSelectionServiceApi::UnregisterSelectionFactory(service.get(), -1); }));
    EXPECT_EQ(0, BLSelectionServiceApi::UnregisterSelectionFactory(service.get(), Atom("TextCopy")));
    EXPECT_EQ(6,
        Code([&] { return BLSelectionServiceApi::UnregisterSelectionFactory(service.get(), Atom("TextCopy")); }));
    EXPECT_FALSE(NewSelection(service.get(), "TextCopy"));
    // The later service found the list drained.
    EXPECT_FALSE(NewSelection(other.get(), "TextCopy"));

    // The application's clean-up empties the map of a live service.
    BasicServiceObjectPtr selectionFactory = SP::QueryServiceObject(BLSelectionServiceApi::kServiceName);
    ASSERT_EQ(0, BLSelectionServiceApi::RegisterSelectionFactory(other.get(), Atom("Kept"), selectionFactory.get()));
    sotest::SendProcessEvent("AppIsCleaningUp");
    EXPECT_EQ(6, Code([&] { return BLSelectionServiceApi::UnregisterSelectionFactory(other.get(), Atom("Kept")); }));
}

TEST(Selections, ATextSelectionNeedsADocumentAndTwoPositions)
{
    BasicServiceObjectPtr text = SP::QueryServiceObject(BLTextSelectionServiceApi::kServiceName);
    ASSERT_TRUE(text);
    // A selection straight from the text selection service needs a document
    // and two positions.
    BasicServiceObjectPtr selection;
    EXPECT_EQ(3, Code([&] {
        return BLTextSelectionServiceApi::CreateTextSelection(text.get(), nullptr, nullptr, nullptr,
            selection.Receive());
    }));
    EXPECT_FALSE(selection);
}

TEST(Selections, DocumentTextSelectionFactoriesAreNamedOnce)
{
    BasicServiceObjectPtr text = SP::QueryServiceObject(BLTextSelectionServiceApi::kServiceName);
    ASSERT_TRUE(text);
    const int32_t all = Atom("DocumentAllTextCopySelection");
    BasicServiceObjectPtr stand = SP::QueryServiceObject(BLTextSelectionServiceApi::kServiceName);
    EXPECT_EQ(3, Code([&] {
        return BLTextSelectionServiceApi::RegisterDocumentTextSelectionFactory(text.get(), all, stand.get());
    }));
    EXPECT_EQ(3, Code([&] {
        return BLTextSelectionServiceApi::RegisterDocumentTextSelectionFactory(text.get(), -1, stand.get());
    }));
    EXPECT_EQ(0, BLTextSelectionServiceApi::UnregisterDocumentTextSelectionFactory(text.get(), Atom("Never")));
    EXPECT_EQ(3,
        Code([&] { return BLTextSelectionServiceApi::UnregisterDocumentTextSelectionFactory(text.get(), -1); }));
    // No view, or a name without a factory.
    EXPECT_EQ(3,
        Code([&] { return BLTextSelectionServiceApi::CreateAndSetDocumentTextSelection(text.get(), all, nullptr); }));
    EXPECT_EQ(3, Code([&] {
        return BLTextSelectionServiceApi::CreateAndSetDocumentTextSelection(text.get(), Atom("Never"), stand.get());
    }));
    EXPECT_EQ(0, BLTextSelectionServiceApi::UnregisterDocumentTextSelectionFactory(text.get(), all));
    EXPECT_EQ(0, BLTextSelectionServiceApi::RegisterDocumentTextSelectionFactory(text.get(), all, stand.get()));
}

TEST(Selections, TheClipboardNeedsToBeOpenAndCountsItsOpenings)
{
    BasicServiceObjectPtr services = SP::QueryServiceObject(slwin::kServiceName);
    ASSERT_TRUE(services);
    BasicServiceObjectPtr clipboard;
    ASSERT_EQ(0, slwin::GetClipboard(services.get(), clipboard.Receive()));
    ASSERT_TRUE(clipboard);
    const std::u16string text = u"hello";
    EXPECT_EQ(2, Code([&] { return slwin::clipboard::Close(clipboard.get()); }));
    EXPECT_EQ(2, Code([&] { return slwin::clipboard::CopyUnicodeText(clipboard.get(), text.c_str(), 5u); }));
    int updates = 0;
    auto subscription =
        SOEvent::EventSubscription<slwin::clipboard::kOnUpdated>::Subscribe(clipboard.get(), [&] { ++updates; });
    ASSERT_TRUE(subscription);
    EXPECT_EQ(0, slwin::clipboard::Open(clipboard.get()));
    EXPECT_EQ(0, slwin::clipboard::Open(clipboard.get()));
    EXPECT_EQ(0, slwin::clipboard::Empty(clipboard.get()));
    EXPECT_EQ(0, slwin::clipboard::CopyUnicodeText(clipboard.get(), text.c_str(), 5u));
    EXPECT_EQ(0, slwin::clipboard::Close(clipboard.get()));
    // Still open once: the nesting is counted.
    EXPECT_EQ(0, slwin::clipboard::Empty(clipboard.get()));
    EXPECT_EQ(0, slwin::clipboard::Close(clipboard.get()));
    EXPECT_EQ(2, Code([&] { return slwin::clipboard::Empty(clipboard.get()); }));
    EXPECT_EQ(3, updates);
    const char16_t* held = nullptr;
    uint32_t length = 7;
    EXPECT_EQ(0, slwin::clipboard::GetUnicodeText(clipboard.get(), &held, &length));
    EXPECT_EQ(nullptr, held);
    EXPECT_EQ(0u, length);
}

} // namespace
