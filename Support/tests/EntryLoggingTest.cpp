// Entry failures go to the "Logger" service: the test logger module serves
// "Logger" from the start of the process.
#include "TestLogger.h"
#include "TestServices.h"
#include "TestSupport.h"

#include <service-common/ServiceObjectException.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using SODetails::BasicServiceObjectPtr;

class EntryLogging : public testing::Test {
protected:
    void SetUp() override
    {
        logger_ = sotest::ServeTestLogger();
        ASSERT_TRUE(logger_);
        sotest::TakeLoggedLines(logger_.get());
        calculator_ = sotest::Service("SOTestCalculator");
        ASSERT_TRUE(calculator_);
    }

    // Runs the call on a thread of its own (an empty last error to start
    // with) and gives its status and the thread's last error.
    template <class Call>
    std::pair<int32_t, sotest::LastError> OnFreshThread(Call call)
    {
        std::pair<int32_t, sotest::LastError> result;
        std::thread thread([&] {
            ServiceObject* object = calculator_.get();
            result.first = call(object);
            result.second = sotest::ReadLastError(object);
        });
        thread.join();
        return result;
    }

    BasicServiceObjectPtr logger_;
    BasicServiceObjectPtr calculator_;
};

TEST_F(EntryLogging, EveryFailingEntryWritesOneLineAndKeepsItsOwnLastError)
{
    struct Case {
        const char* what;
        int32_t (*call)(ServiceObject*);
        int32_t status;
        std::u16string lastError;
        std::vector<std::string> lines; // "<level>|<function>|<text>"
    };
    const Case cases[] = {
        {"a returned failure is an error (level 2)", [](ServiceObject* o) { return o->InvokeMethod(o, "Fail", 11); },
            11, u"SOTestCalculator::Fail() failed, code: 11",
            {"2|SOImpl::CppSOTestCalculatorBase::FailImpl::staticF|SOTestCalculator::Fail() failed, code: 11"}},
        {"a caught ServiceObjectException is logged at level 1 with its code",
            [](ServiceObject* o) { return o->InvokeMethod(o, "ThrowCode", 12); }, 12, u"thrown on purpose",
            {"1|SOImpl::CppSOTestCalculatorBase::ThrowCodeImpl::staticF|"
             "SOTestCalculator::ThrowCode() failed, code: 12"}},
        {"a caught standard exception is code 4 at level 1",
            [](ServiceObject* o) { return o->InvokeMethod(o, "ThrowStd", "broken"); }, 4, u"broken",
            {"1|SOImpl::CppSOTestCalculatorBase::ThrowStdImpl::staticF|"
             "SOTestCalculator::ThrowStd() failed, code: 4"}},
        {"statuses 1 and 9 count as success", [](ServiceObject* o) { return o->InvokeMethod(o, "Fail", 9); }, 9, u"",
            {}},
        {"success writes nothing",
            [](ServiceObject* o) {
                int32_t sum = 0;
                return o->InvokeMethod(o, "Add", 1, 2, &sum);
            },
            0, u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [status, lastError] = OnFreshThread(c.call);
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.lastError, lastError.message);
        EXPECT_EQ(c.lines, sotest::TakeLoggedLines(logger_.get()));
    }
}

// The logger's own entries fail: the entry's failure is written once, the
// logger's failure to write it once more through the logger module's own
// wrapper, and then the reporting stops. The caller still reads the entry's
// own error.
TEST_F(EntryLogging, AFailingLoggerNeitherRecursesNorReplacesTheEntrysError)
{
    ASSERT_EQ(0, sotest::FailLoggerWrites(logger_.get(), 5));
    const auto [status, lastError] = OnFreshThread([](ServiceObject* o) { return o->InvokeMethod(o, "Fail", 13); });
    ASSERT_EQ(0, sotest::FailLoggerWrites(logger_.get(), 0));
    EXPECT_EQ(13, status);
    EXPECT_EQ(13, lastError.code);
    EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 13", lastError.message);
    EXPECT_EQ((std::vector<std::string>{
                  "2|SOImpl::CppSOTestCalculatorBase::FailImpl::staticF|SOTestCalculator::Fail() failed, code: 13",
                  "2|SOImpl::CppLoggerBase::WriteWideImpl::staticF|Logger::WriteWide() failed, code: 5"}),
        sotest::TakeLoggedLines(logger_.get()));
}

} // namespace
