// "JSService" and "BLJavaScriptService" as the provider hands them out:
// scopes, scripts made from text and run in a context, and the bounds that
// keep a script from taking the process's memory.
#include <support-proxy/JavaScriptServiceSlots.h>

#include <service-common/EntryCall.h>
#include <support-proxy/Charsetkit.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using SODetails::BasicServiceObjectPtr;

// Calls an entry by its number in the object's table, passing the object itself first, and returns
// the bare status. The tests therefore compare numbers: 0 for success, 3 for a bad parameter, 4
// for a text that does not compile or a script that fails.
template <class Fn, class... Args>
int32_t Raw(ServiceObject* object, uint32_t entry, Args... args)
{
    return SODetails::EntryAt<Fn>(object, entry)(object, args...);
}

// The tests ask the engine object even when a script object's Run failed, so they rely on the last
// error not being tied to the object that raised it.
std::string LastMessage(ServiceObject* object)
{
    return Charsetkit::Utf16ToUtf8(sotest::ReadLastError(object).message);
}

class JavaScriptServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        sotest::UseBuildModules();
        engine_ = sotest::Service(jsapi::kEngineServiceName);
        contexts_ = sotest::Service(jsapi::kContextServiceName);
        // A fatal failure in SetUp keeps the test's body from running, so the tests use both
        // services without checking them again.
        ASSERT_TRUE(engine_ && contexts_);
    }

    // The status of making a script of the text, and the script.
    int32_t Compile(const std::u16string& text, BasicServiceObjectPtr* script)
    {
        return Raw<jsapi::engine::ScriptFromTextFn>(engine_.get(), jsapi::engine::kScriptFromText, text.c_str(),
            script->Receive());
    }

    // Runs the text in the context (entered for the run); the run's status.
    int32_t RunIn(ServiceObject* context, const std::u16string& text)
    {
        BasicServiceObjectPtr script;
        // The value -1 is none of the statuses the tests expect, so a text that does not compile
        // cannot pass for a script that failed with 4 while running.
        if (Compile(text, &script) != 0) {
            return -1;
        }
        void* scope = nullptr;
        EXPECT_EQ(0, Raw<jsapi::engine::OpenScopeFn>(engine_.get(), jsapi::engine::kOpenScope, &scope));
        EXPECT_EQ(0, Raw<jsapi::context::EnterFn>(context, jsapi::context::kEnter));
        // Kept rather than asserted, because the context must be left and the scope closed after a
        // failed run too; otherwise the thread would keep the engine's lock. The tests read the
        // error's message after those two calls, so their success must not clear it.
        const int32_t status =
            Raw<jsapi::script::RunFn>(script.get(), jsapi::script::kRun, static_cast<void*>(nullptr));
        EXPECT_EQ(0, Raw<jsapi::context::LeaveFn>(context, jsapi::context::kLeave));
        EXPECT_EQ(0, Raw<jsapi::engine::CloseScopeFn>(engine_.get(), jsapi::engine::kCloseScope, scope));
        return status;
    }

    BasicServiceObjectPtr NewContext()
    {
        BasicServiceObjectPtr context;
        EXPECT_EQ(0,
            Raw<jsapi::context_service::CreateContextFn>(contexts_.get(), jsapi::context_service::kCreateContext,
                context.Receive()));
        return context;
    }

    BasicServiceObjectPtr engine_;
    BasicServiceObjectPtr contexts_;
};

TEST_F(JavaScriptServices, ScriptsRunInTheirContextAndSeeOnlyItsGlobals)
{
    BasicServiceObjectPtr first = NewContext();
    BasicServiceObjectPtr second = NewContext();
    // Leaves kept as [2, 4, 6]. The next run finds 6 at index 2, which shows that globals last
    // from one run to the next in the same context.
    EXPECT_EQ(0, RunIn(first.get(), u"var kept = [1, 2, 3].map(function (x) { return x * 2; });"));
    EXPECT_EQ(0, RunIn(first.get(), u"if (kept[2] !== 6) throw new Error('lost');"));
    // The name was never declared in the second context, so reading it throws.
    EXPECT_EQ(4, RunIn(second.get(), u"kept;"));
    EXPECT_NE(std::string::npos, LastMessage(engine_.get()).find("ReferenceError")) << LastMessage(engine_.get());
    // No viewer objects: the language's own objects only.
    EXPECT_EQ(0,
        RunIn(first.get(),
            u"if (typeof app !== 'undefined' || typeof this.print !== 'undefined') "
            u"throw new Error('viewer');"));
}

TEST_F(JavaScriptServices, TextThatIsNoScriptIsRefusedWithTheEnginesMessage)
{
    BasicServiceObjectPtr script;
    EXPECT_EQ(4, Compile(u"function (", &script));
    EXPECT_FALSE(script);
    EXPECT_NE(std::string::npos, LastMessage(engine_.get()).find("SyntaxError")) << LastMessage(engine_.get());
    EXPECT_EQ(3,
        Raw<jsapi::engine::ScriptFromTextFn>(engine_.get(), jsapi::engine::kScriptFromText,
            static_cast<const char16_t*>(nullptr), script.Receive()));
    // One unit past the limit. Spaces alone are a valid script, so only the length can be the
    // reason for the refusal.
    const std::u16string huge(jsapi::kMaxScriptLength + 1, u' ');
    EXPECT_EQ(3, Compile(huge, &script));
}

TEST_F(JavaScriptServices, AScriptThatGrowsWithoutEndRunsOutOfItsStatesMemory)
{
    BasicServiceObjectPtr context = NewContext();
    // Each push doubles the last string: after 30 pushes it would hold 2^30 characters, about a
    // billion. Memory thus runs out long before the time bound, and the message checked below
    // tells the two endings apart.
    EXPECT_EQ(4,
        RunIn(context.get(), u"var grow = ['x']; for (;;) grow.push(grow[grow.length - 1] + grow[grow.length - 1]);"));
    EXPECT_NE(std::string::npos, LastMessage(engine_.get()).find("out of memory")) << LastMessage(engine_.get());
}

TEST_F(JavaScriptServices, AScriptThatNeverEndsIsStoppedAndTheContextGoesOn)
{
    BasicServiceObjectPtr context = NewContext();
    // Also starts the context's runner, so the time measured below does not include a runner's
    // start.
    EXPECT_EQ(0, RunIn(context.get(), u"var before = 1;"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(4, RunIn(context.get(), u"while (true) {}"));
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the run was given its full time. The upper one leaves 1500 ms for
    // compiling, stopping the runner and the calls around the run.
    EXPECT_GE(took, std::chrono::milliseconds(jsapi::kMaxRunMilliseconds));
    EXPECT_LT(took, std::chrono::milliseconds(jsapi::kMaxRunMilliseconds + 1500));
    EXPECT_NE(std::string::npos, LastMessage(engine_.get()).find("ran longer than")) << LastMessage(engine_.get());
    // The context goes on with a fresh state.
    EXPECT_EQ(4, RunIn(context.get(), u"before;"));
    // Two runs again, to show that the new runner keeps globals between runs as the first one did.
    EXPECT_EQ(0, RunIn(context.get(), u"var after = 1;"));
    EXPECT_EQ(0, RunIn(context.get(), u"if (after !== 1) throw new Error('lost');"));
}

TEST_F(JavaScriptServices, TheContextHandsTheDocumentOnThroughItsChain)
{
    BasicServiceObjectPtr context = NewContext();
    BasicServiceObjectPtr host, documents, binder;
    ASSERT_EQ(0, Raw<jsapi::context::GetHostFn>(context.get(), jsapi::context::kGetHost, host.Receive()));
    ASSERT_EQ(0, Raw<jsapi::host::GetDocumentsFn>(host.get(), jsapi::host::kGetDocuments, documents.Receive()));
    ASSERT_EQ(0, Raw<jsapi::documents::GetBinderFn>(documents.get(), jsapi::documents::kGetBinder, binder.Receive()));
    EXPECT_EQ(3,
        Raw<jsapi::binder::SetDocumentFn>(binder.get(), jsapi::binder::kSetDocument, static_cast<void*>(nullptr),
            static_cast<ServiceObject*>(nullptr)));
    // Any service object will do as the document, so the context itself is passed. The binder
    // holds it weakly, so this makes no cycle of references.
    EXPECT_EQ(0,
        Raw<jsapi::binder::SetDocumentFn>(binder.get(), jsapi::binder::kSetDocument, static_cast<void*>(nullptr),
            context.get()));
    // Leaving a context this thread did not enter is refused.
    EXPECT_EQ(3, Raw<jsapi::context::LeaveFn>(context.get(), jsapi::context::kLeave));
}

} // namespace
