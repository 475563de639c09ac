// The time bound of a script state: scripts that never finish are stopped
// with an error within the bound and the state goes on serving; a runner
// that ends or cannot start is reported, never waited for.
#include <jsengine/ScriptState.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(ScriptState, ScriptsThatNeverFinishAreStoppedWithinTheBound)
{
    // The `!` after 36 letters makes the anchored match fail, and the nested `+` lets a
    // backtracking matcher split the run in about 2^35 ways. The time is therefore spent inside
    // one regex call, not in a script loop.
    const std::string backtracking = "/^(a+)+$/.test('" + std::string(36, 'a') + "!')";
    // The last two scripts swallow whatever is thrown inside them, the fourth even the error from
    // its endless recursion, so a stop that script code could catch would not end them.
    const std::string loops[] = {"while(true){}", backtracking, "for(;;){try{throw 1}catch(e){}}",
        "function f(){try{throw new Error('x')}finally{f()}} for(;;){try{f()}catch(e){}}"};
    jsengine::ScriptState state(300ms, ZURA_JS_RUNNER);
    for (const std::string& loop : loops) {
        // The state is shared by all the loops, so from the second pass on this also shows that it
        // recovered from the previous stop.
        EXPECT_EQ(state.Run("var kept = 1;"), "");
        const auto start = Clock::now();
        const std::string message = state.Run(loop);
        const auto took = Clock::now() - start;
        EXPECT_TRUE(Holds(message, "RangeError: the script ran longer than 300 ms")) << loop << ": " << message;
        // The lower limit shows that the script really used up its time instead of failing early;
        // the upper one leaves 1200 ms for stopping it.
        EXPECT_GE(took, 300ms) << loop;
        EXPECT_LT(took, 1500ms) << loop;
        // No process is left after a stop, so the next Run has to work in a new one, where `kept`
        // was never defined.
        EXPECT_EQ(state.RunnerProcess(), -1) << loop;
        // The state serves the next script; the stopped run's globals are gone.
        EXPECT_TRUE(Holds(state.Run("kept;"), "ReferenceError")) << loop;
        EXPECT_EQ(state.Run("var again = 2; if (again !== 2) throw new Error('lost');"), "") << loop;
    }
}

TEST(ScriptState, GlobalsLastFromRunToRunAndErrorsComeBack)
{
    jsengine::ScriptState state(2000ms, ZURA_JS_RUNNER);
    EXPECT_EQ(state.Run("var list = [1, 2, 3]; function twice(x) { return 2 * x; }"), "");
    // Compared again at the end: thrown errors, a cut text and exhausted memory must all leave the
    // same process running, unlike a timeout.
    const pid_t runner = state.RunnerProcess();
    EXPECT_GT(runner, 0);
    EXPECT_EQ(state.Run("if (twice(list[2]) !== 6) throw new Error('lost');"), "");
    EXPECT_EQ(state.Run("throw new TypeError('plain');"), "TypeError: plain");
    // A thrown string comes back as its bare text without an error name, and its two-byte and
    // three-byte UTF-8 characters must survive the trip.
    EXPECT_EQ(state.Run("throw 'caf\xc3\xa9 \xe2\x82\xac';"), "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_TRUE(Holds(state.Run("}"), "SyntaxError"));
    // A long thrown text comes back cut, and the state still works.
    EXPECT_EQ(state.Run("var s = 'x'; for (var i = 0; i < 17; ++i) s += s; throw s;"), std::string(64 * 1024, 'x'));
    EXPECT_EQ(state.Run("if (list.length !== 3) throw new Error('lost');"), "");
    // The memory bound holds in the runner, which goes on serving.
    EXPECT_TRUE(Holds(state.Run("var grow = ['x']; for (;;) grow.push(grow[grow.length - 1] + grow[grow.length - 1]);"),
        "out of memory"));
    // Clearing `grow` lets go of the huge strings, while `twice` from the first run must still be
    // there.
    EXPECT_EQ(state.Run("grow = null; if (twice(2) !== 4) throw new Error('lost');"), "");
    EXPECT_EQ(state.RunnerProcess(), runner);
}

TEST(ScriptState, ARunnerThatEndsOrCannotStartIsReportedNotWaitedFor)
{
    jsengine::ScriptState state(2000ms, ZURA_JS_RUNNER);
    EXPECT_EQ(state.Run("var kept = 1;"), "");
    // This has to stop the test before the kill: a pid of -1 would signal every process the user
    // may signal, and 0 the test's own process group.
    ASSERT_GT(state.RunnerProcess(), 0);
    ASSERT_EQ(::kill(state.RunnerProcess(), SIGKILL), 0);
    auto start = Clock::now();
    const std::string message = state.Run("kept;");
    // Half the state's 2000 ms bound, so simply waiting for the timeout would fail here.
    EXPECT_LT(Clock::now() - start, 1000ms);
    EXPECT_TRUE(Holds(message, "ended by signal 9")) << message;
    EXPECT_EQ(state.RunnerProcess(), -1);
    EXPECT_TRUE(Holds(state.Run("kept;"), "ReferenceError"));

    // One path that cannot be executed and two programs that exit at once, with a failing and a
    // successful status; even status 0 counts as a failed start.
    struct Case {
        const char* runner;
        const char* says;
    } const cases[] = {
        {"/nonexistent/zura-js-runner", "could not be started (No such file or directory)"},
        {"/bin/false", "did not start: it ended with status 1"},
        {"/bin/true", "did not start: it ended with status 0"},
    };
    for (const Case& entry : cases) {
        jsengine::ScriptState broken(2000ms, entry.runner);
        start = Clock::now();
        const std::string failure = broken.Run("1;");
        EXPECT_LT(Clock::now() - start, 1000ms) << entry.runner;
        EXPECT_TRUE(Holds(failure, entry.runner)) << failure;
        EXPECT_TRUE(Holds(failure, entry.says)) << failure;
        EXPECT_EQ(broken.RunnerProcess(), -1) << entry.runner;
    }
}

} // namespace
