// Entry failures while no "Logger" is registered: nothing is written, and a
// module's client asks the provider only once, so a "Logger" registered
// later is not used by it.
#include "TestLogger.h"
#include "TestServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EntryLoggingWithoutALogger, NothingIsWrittenAndTheProviderIsAskedOnce)
{
    SODetails::BasicServiceObjectPtr calculator = sotest::Service("SOTestCalculator");
    ASSERT_TRUE(calculator);
    ServiceObject* object = calculator.get();
    EXPECT_EQ(11, object->InvokeMethod(object, "Fail", 11));
    EXPECT_EQ(u"SOTestCalculator::Fail() failed, code: 11", sotest::ReadLastError(object).message);

    SODetails::BasicServiceObjectPtr logger = sotest::ServeTestLogger();
    ASSERT_TRUE(logger);
    EXPECT_EQ(12, object->InvokeMethod(object, "ThrowCode", 12));
    EXPECT_EQ(u"thrown on purpose", sotest::ReadLastError(object).message);
    EXPECT_EQ(std::vector<std::string>{}, sotest::TakeLoggedLines(logger.get()));
}
