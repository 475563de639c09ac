// The time bound of a script state: scripts that never finish are stopped
// with an error within the bound, and the state goes on serving.
#include <jsengine/ScriptState.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(ScriptState, ScriptsThatNeverFinishAreStoppedWithinTheBound)
{
    const std::string backtracking = "/^(a+)+$/.test('" + std::string(36, 'a') + "!')";
    const char* loops[] = {"while(true){}", backtracking.c_str(), "for(;;){try{throw 1}catch(e){}}"};
    jsengine::ScriptState state(300ms);
    for (const char* loop : loops) {
        EXPECT_EQ(state.Run("var kept = 1;"), "");
        const auto start = std::chrono::steady_clock::now();
        const std::string message = state.Run(loop);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_NE(message.find("ran longer than 300 ms"), std::string::npos) << loop << ": " << message;
        EXPECT_GE(took, 300ms) << loop;
        EXPECT_LT(took, 1500ms) << loop;
        // The state serves the next script; the stopped run's globals are gone.
        EXPECT_NE(state.Run("kept;").find("ReferenceError"), std::string::npos) << loop;
        EXPECT_EQ(state.Run("var again = 2; if (again !== 2) throw new Error('lost');"), "") << loop;
    }
}

TEST(ScriptState, GlobalsLastFromRunToRunAndErrorsComeBack)
{
    jsengine::ScriptState state(2000ms);
    EXPECT_EQ(state.Run("var list = [1, 2, 3]; function twice(x) { return 2 * x; }"), "");
    EXPECT_EQ(state.Run("if (twice(list[2]) !== 6) throw new Error('lost');"), "");
    EXPECT_EQ(state.Run("throw new TypeError('plain');"), "TypeError: plain");
    // A long thrown text comes back cut, and the state still works.
    EXPECT_LE(state.Run("var s = 'x'; for (var i = 0; i < 17; i++) s += s; throw s;").size(), 64u * 1024);
    EXPECT_EQ(state.Run("if (list.length !== 3) throw new Error('lost');"), "");
    EXPECT_NE(state.Run("var grow = ['x']; for (;;) grow.push(grow[grow.length - 1] + grow[grow.length - 1]);")
                  .find("out of memory"),
        std::string::npos);
}

} // namespace
