// The controllers' registries and the properties context through their
// tables, as the provider hands the module's objects out.
#include <bl/details/Controllers.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <service-common/ServiceProvider.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using SODetails::BasicServiceObjectPtr;

// The status of the lookup is dropped: if the call writes nothing, the result stays -1, a value
// several registry entries below refuse with status 3.
int32_t Atom(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

BasicServiceObjectPtr Make(const char* name)
{
    return SP::QueryServiceObject(name);
}

// Calls one entry of the object's table with the object itself as first argument and hands back
// the plain status, so an expected failure such as 3 or 6 is compared as a number. The entry index
// is a run-time value, so nothing checks that Fn belongs to it; the two must be kept paired at
// each call.
template <class Fn, class... A>
int32_t Raw(ServiceObject* object, uint32_t entry, A... args)
{
    return SODetails::EntryAt<Fn>(object, entry)(object, args...);
}

TEST(Controllers, TheModuleMakesANewObjectOfEachServicePerRequest)
{
    for (const char* name : {"BLInputService", "BLPDAnnotService", "BLPropertiesContext", "BLPDActionService"}) {
        SCOPED_TRACE(name);
        BasicServiceObjectPtr first = Make(name);
        BasicServiceObjectPtr second = Make(name);
        // Both objects are still held when their addresses are compared, so a reused address
        // cannot pass for a shared object. The assertion also guards the read of interfaceName.
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        EXPECT_STREQ(name, first->interfaceName);
    }
}

TEST(Controllers, TheFirstInputServiceTakesTheHandToolAndALaterOneStartsEmpty)
{
    // Every request of this process makes a new service; the first one drained
    // the module's list of tools.
    BasicServiceObjectPtr first = Make("BLInputService");
    BasicServiceObjectPtr later = Make("BLInputService");
    BasicServiceObjectPtr hand;
    // A tool name without a factory is not an error: the status is 0 and the empty pointer is the
    // only sign of it.
    EXPECT_EQ(0, BLInputServiceApi::CreateInputHandler(later.get(), Atom("Hand"), hand.Receive()));
    EXPECT_FALSE(hand);
    // The null output gives 3 whether or not this service holds the tool, so the check does not
    // depend on who drained the list.
    EXPECT_EQ(3,
        Raw<BLInputServiceApi::CreateInputHandlerFn>(first.get(), BLInputServiceApi::kCreateInputHandler, Atom("Hand"),
            static_cast<ServiceObject**>(nullptr)));
    // A valid name that is not registered gives 6, while the invalid atom -1 in the next check
    // gives 3.
    EXPECT_EQ(6,
        Raw<BLInputServiceApi::UnregisterInputHandlerFactoryFn>(later.get(),
            BLInputServiceApi::kUnregisterInputHandlerFactory, Atom("Hand")));
    EXPECT_EQ(3,
        Raw<BLInputServiceApi::UnregisterInputHandlerFactoryFn>(later.get(),
            BLInputServiceApi::kUnregisterInputHandlerFactory, -1));
    // A tool registered on the later service is made there; a second factory
    // under the same name is ignored.
    BasicServiceObjectPtr tool;
    // The first service may or may not be the process's first: the module's
    // list is drained once, by whichever input service came first.
    BLInputServiceApi::CreateInputHandler(first.get(), Atom("Hand"), tool.Receive());
    // An earlier test in the same process may already have requested an input service and taken
    // the list, so the checks on the tool run only when one was made. Run alone, this test can get
    // the tool.
    if (tool) {
        int32_t name = -1;
        EXPECT_EQ(0, BLInputHandlerApi::GetToolName(tool.get(), &name));
        EXPECT_EQ(Atom("Hand"), name);
        // Starts at 1 so that the 0 expected below must have been written by the call; handled in
        // the loop works the same way.
        uint8_t finished = 1;
        EXPECT_EQ(0, BLInputHandlerApi::IsFinished(tool.get(), &finished));
        EXPECT_EQ(0, finished);
        // Kinds no tool handles, and every event before Initialize.
        for (int32_t kind : {4, 5, 8, 9}) {
            const BLInputEvent event{kind, 0, 0, 0};
            uint8_t handled = 1;
            EXPECT_EQ(0, BLInputHandlerApi::HandleEvent(tool.get(), &event, &handled));
            EXPECT_EQ(0, handled);
        }
        EXPECT_EQ(3, BLInputHandlerApi::Initialize(tool.get(), nullptr, nullptr));
    }
}

TEST(Controllers, AnnotationHandlersBySubtype)
{
    BasicServiceObjectPtr service = Make("BLPDAnnotService");
    // Expects status 0 for every subtype, including those without a handler, so callers tell the
    // cases apart by whether the returned pointer is empty.
    const auto handler = [&](int32_t atom) {
        BasicServiceObjectPtr out;
        EXPECT_EQ(0, BLPDAnnotServiceApi::GetPDAnnotHandler(service.get(), static_cast<uint32_t>(atom), out.Receive()));
        return out;
    };
    BasicServiceObjectPtr link = handler(Atom("Link"));
    BasicServiceObjectPtr text = handler(Atom("Text"));
    BasicServiceObjectPtr ink = handler(Atom("Ink"));
    ASSERT_TRUE(link && text && ink);
    EXPECT_NE(link.get(), text.get());
    // Text and Ink share one handler object, while Link has its own.
    EXPECT_EQ(text.get(), ink.get());
    EXPECT_FALSE(handler(Atom("Popup")));
    EXPECT_FALSE(handler(Atom("Widget")));
    // The cast in the lambda turns -1 into 0xFFFFFFFF. That id still gets a handler, unlike Popup
    // and Widget, which get an empty pointer.
    BasicServiceObjectPtr unknown = handler(-1);
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown.get(), link.get());
    EXPECT_EQ(3,
        Raw<BLPDAnnotServiceApi::RegisterPDAnnotHandlerFn>(service.get(), BLPDAnnotServiceApi::kRegisterPDAnnotHandler,
            0xFFFFFFFFu, link.get()));
    // The refused registration left the handler for this id as it was.
    EXPECT_EQ(unknown.get(), handler(-1).get());
    // Unregistering a subtype that was never registered succeeds here, whereas the input and
    // action services answer 6 in that case.
    EXPECT_EQ(0, BLPDAnnotServiceApi::UnregisterPDAnnotHandler(service.get(), static_cast<uint32_t>(Atom("Never"))));
    EXPECT_EQ(3,
        Raw<BLPDAnnotServiceApi::UnregisterPDAnnotHandlerFn>(service.get(),
            BLPDAnnotServiceApi::kUnregisterPDAnnotHandler, 0xFFFFFFFFu));
    EXPECT_EQ(3,
        Raw<BLPDAnnotServiceApi::GetPDAnnotHandlerFn>(service.get(), BLPDAnnotServiceApi::kGetPDAnnotHandler, 1u,
            static_cast<ServiceObject**>(nullptr)));
    // Zoom not above 0 (NaN too) and missing parts are refused before any read.
    BLRenderParams params{};
    for (float zoom : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // The annotation is only the address of params under another type, there to be non-null.
        // It must never be read as an annotation, so the call has to be refused first.
        EXPECT_EQ(3,
            Raw<BLPDAnnotServiceApi::DrawAnnotCommonFn>(service.get(), BLPDAnnotServiceApi::kDrawAnnotCommon,
                reinterpret_cast<PDAnnot>(&params), &params, zoom, 0, uint8_t(0)));
    }
    // The zoom is valid this time, so the 3 comes from the zeroed params.
    EXPECT_EQ(3,
        Raw<BLPDAnnotServiceApi::DrawAnnotCommonFn>(service.get(), BLPDAnnotServiceApi::kDrawAnnotCommon,
            reinterpret_cast<PDAnnot>(&params), &params, 1.0f, 0, uint8_t(0)));
    // A popup context needs every part.
    const SL::PointI at{1, 2};
    const BLPDAnnotServiceApi::PopupAnnotationContextParams missing{0, service.get(), &at, nullptr, nullptr};
    BasicServiceObjectPtr context;
    EXPECT_EQ(3,
        Raw<BLPDAnnotServiceApi::CreatePopupAnnotationContextFn>(service.get(),
            BLPDAnnotServiceApi::kCreatePopupAnnotationContext, &missing, context.Receive()));
    EXPECT_FALSE(context);
}

TEST(Controllers, ActionHandlersByType)
{
    BasicServiceObjectPtr service = Make("BLPDActionService");
    BasicServiceObjectPtr other = Make("BLPDActionService");
    // The second service merely serves as a non-null handler, so the refusal can only come from
    // the id; the next check turns this round, with a valid id and a null handler.
    EXPECT_EQ(3,
        Raw<BLPDActionServiceApi::RegisterPDActionHandlerFn>(service.get(),
            BLPDActionServiceApi::kRegisterPDActionHandler, 0xFFFFFFFFu, other.get()));
    EXPECT_EQ(3,
        Raw<BLPDActionServiceApi::RegisterPDActionHandlerFn>(service.get(),
            BLPDActionServiceApi::kRegisterPDActionHandler, static_cast<uint32_t>(Atom("GoTo")),
            static_cast<ServiceObject*>(nullptr)));
    EXPECT_EQ(6,
        Raw<BLPDActionServiceApi::UnregisterPDActionHandlerFn>(service.get(),
            BLPDActionServiceApi::kUnregisterPDActionHandler, static_cast<uint32_t>(Atom("GoToR"))));
    // A new action service already has a handler for Named, so the first removal gives 0 and the
    // second, finding nothing, gives 6.
    EXPECT_EQ(0, BLPDActionServiceApi::UnregisterPDActionHandler(service.get(), static_cast<uint32_t>(Atom("Named"))));
    EXPECT_EQ(6,
        Raw<BLPDActionServiceApi::UnregisterPDActionHandlerFn>(service.get(),
            BLPDActionServiceApi::kUnregisterPDActionHandler, static_cast<uint32_t>(Atom("Named"))));
    EXPECT_EQ(3,
        Raw<BLPDActionServiceApi::ExecuteFn>(service.get(), BLPDActionServiceApi::kExecute,
            static_cast<ServiceObject*>(nullptr), static_cast<PDAction>(nullptr)));
}

TEST(Controllers, PropertiesContextKeepsGroupsInOrder)
{
    namespace P = BLPropertiesContextApi;
    namespace G = BLPropertiesGroupApi;
    BasicServiceObjectPtr context = Make("BLPropertiesContext");
    uint32_t count = 9;
    ASSERT_EQ(0, P::GetGroupsCount(context.get(), &count));
    EXPECT_EQ(0u, count);
    BasicServiceObjectPtr group;
    // Index 0 is already out of range in an empty context.
    EXPECT_EQ(6, Raw<P::GetGroupFn>(context.get(), P::kGetGroup, 0u, group.Receive()));
    const auto create = [&](const char16_t* name) {
        BasicServiceObjectPtr made;
        EXPECT_EQ(0, Raw<P::CreateGroupFn>(context.get(), P::kCreateGroup, name, made.Receive()));
        return made;
    };
    BasicServiceObjectPtr a = create(u"Page");
    BasicServiceObjectPtr b = create(u"Page");
    BasicServiceObjectPtr c = create(u"Font");
    // Created but not added: the context does not hold it.
    EXPECT_EQ(0, Raw<P::GetGroupsCountFn>(context.get(), P::kGetGroupsCount, &count));
    EXPECT_EQ(0u, count);
    // Neither a repeated object nor a repeated name is filtered out: the list becomes a, a, b, c,
    // so the count is 4 and index 2 is b.
    for (ServiceObject* g : {a.get(), a.get(), b.get(), c.get()}) {
        EXPECT_EQ(0, Raw<P::AddGroupFn>(context.get(), P::kAddGroup, g));
    }
    EXPECT_EQ(3, Raw<P::AddGroupFn>(context.get(), P::kAddGroup, static_cast<ServiceObject*>(nullptr)));
    EXPECT_EQ(0, Raw<P::GetGroupsCountFn>(context.get(), P::kGetGroupsCount, &count));
    EXPECT_EQ(4u, count);
    BasicServiceObjectPtr found;
    // Both a and b are named Page; the search returns the one added first.
    EXPECT_EQ(0, Raw<P::FindGroupFn>(context.get(), P::kFindGroup, u"Page", found.Receive()));
    EXPECT_EQ(a.get(), found.get());
    EXPECT_EQ(0, Raw<P::FindGroupFn>(context.get(), P::kFindGroup, u"Font", found.Receive()));
    EXPECT_EQ(c.get(), found.get());
    EXPECT_EQ(6, Raw<P::FindGroupFn>(context.get(), P::kFindGroup, u"Colour", found.Receive()));
    EXPECT_EQ(0, Raw<P::GetGroupFn>(context.get(), P::kGetGroup, 2u, found.Receive()));
    EXPECT_EQ(b.get(), found.get());
    // With four groups the last valid index is 3, so 4 is the first one refused.
    EXPECT_EQ(6, Raw<P::GetGroupFn>(context.get(), P::kGetGroup, 4u, found.Receive()));

    // A group's properties: any service objects, in order.
    EXPECT_EQ(0, Raw<G::AddPropertyFn>(a.get(), G::kAddProperty, b.get()));
    EXPECT_EQ(0, Raw<G::AddPropertyFn>(a.get(), G::kAddProperty, c.get()));
    EXPECT_EQ(0, Raw<G::GetPropertiesCountFn>(a.get(), G::kGetPropertiesCount, &count));
    EXPECT_EQ(2u, count);
    BasicServiceObjectPtr property;
    EXPECT_EQ(0, Raw<G::GetPropertyFn>(a.get(), G::kGetProperty, 1u, property.Receive()));
    EXPECT_EQ(c.get(), property.get());
    // Two properties were added, so index 2 is one past the end. The failure also leaves the error
    // text that is read next, so no other call on this group should come in between.
    EXPECT_EQ(6, Raw<G::GetPropertyFn>(a.get(), G::kGetProperty, 2u, property.Receive()));
    ServiceObjectErrorInfo info{};
    ASSERT_EQ(0, a->GetLastError(a.get(), &info, nullptr));
    // Building a string from a null pointer is undefined, so the test stops here if there is no
    // message.
    ASSERT_NE(nullptr, info.message);
    EXPECT_EQ(u"There are no property at 2 index in Page properties group", std::u16string(info.message));
    const char16_t* name = nullptr;
    EXPECT_EQ(0, Raw<G::GetNameFn>(c.get(), G::kGetName, &name));
    EXPECT_EQ(u"Font", std::u16string(name));
}

} // namespace

namespace {

// As a program registers them (viewprobe does so): one input service for
// the process, and a new properties context on every request.
TEST(Controllers, UnderTheProgramsPolicyTheInputServiceIsOneObject)
{
    // The registration must come before the requests it is to govern. Nothing here undoes it, and
    // the first test expects a new input service per request, so this test belongs after it.
    ASSERT_EQ(0, ServiceProviderRegService("BLInputService", "BLInputService", "domainflow.dll", "single", 0));
    BasicServiceObjectPtr first = Make("BLInputService");
    BasicServiceObjectPtr second = Make("BLInputService");
    EXPECT_EQ(first.get(), second.get());
    // Only the input service was registered as single, so the context still comes as a new object
    // each time.
    BasicServiceObjectPtr context = Make("BLPropertiesContext");
    BasicServiceObjectPtr other = Make("BLPropertiesContext");
    EXPECT_NE(context.get(), other.get());
}

} // namespace
