// A "Logger" for the tests: keeps every line it is given, in memory, until a
// test takes them (entry 5, test-only). Its level is 4, so every line passes.
// Entry 6 (test-only) makes the writing entries fail with a code (0: no
// longer), after keeping their line. Registered as TEST_LOGGER_SERVICE.
#include <logger/LoggerService.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <support-proxy/Charsetkit.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

std::string Utf8(const char16_t* text)
{
    try {
        return Charsetkit::Utf16ToUtf8(text != nullptr ? text : u"");
    } catch (const ServiceObjectException&) {
        return "<not UTF-16>";
    }
}

class TestLoggerImpl {
public:
    int32_t WriteNarrow(const char* text, int32_t level, const LogPlace* place)
    {
        return Keep(text != nullptr ? text : "", level, place);
    }
    int32_t WriteWide(const char16_t* text, int32_t level, const LogPlace* place)
    {
        return Keep(Utf8(text), level, place);
    }
    int32_t FailWrites(int32_t code)
    {
        std::lock_guard lock(mutex_);
        failWrites_ = code;
        return SO_OK;
    }
    int32_t WriteSystemError(uint32_t code, const LogPlace* place) { return Keep(std::to_string(code), 1, place); }
    int32_t Flush() { return SO_OK; }
    int32_t GetLevel(int32_t* level)
    {
        if (level == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *level = 4;
        return SO_OK;
    }
    // Moves the kept lines, "<level>|<function>|<text>", into the vector.
    int32_t TakeLines(std::vector<std::string>* lines)
    {
        if (lines == nullptr) {
            return SO_BAD_PARAMETER;
        }
        std::lock_guard lock(mutex_);
        *lines = std::move(lines_);
        lines_.clear();
        return SO_OK;
    }

private:
    int32_t Keep(std::string text, int32_t level, const LogPlace* place)
    {
        if (place == nullptr) {
            return SO_BAD_PARAMETER;
        }
        std::lock_guard lock(mutex_);
        lines_.push_back(std::to_string(level) + "|" + (place->function != nullptr ? place->function : "") + "|"
            + text);
        return failWrites_;
    }

    std::mutex mutex_;
    std::vector<std::string> lines_;
    int32_t failWrites_ = SO_OK;
};

using TestLoggerObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"Logger", SOImpl::Method<"WriteNarrow", &TestLoggerImpl::WriteNarrow>,
        SOImpl::Method<"WriteWide", &TestLoggerImpl::WriteWide>,
        SOImpl::Method<"WriteSystemError", &TestLoggerImpl::WriteSystemError>,
        SOImpl::Method<"Flush", &TestLoggerImpl::Flush>, SOImpl::Method<"GetLevel", &TestLoggerImpl::GetLevel>,
        SOImpl::Method<"TakeLines", &TestLoggerImpl::TakeLines>,
        SOImpl::Method<"FailWrites", &TestLoggerImpl::FailWrites>>,
    TestLoggerImpl>;

} // namespace

SO_REGISTER_SERVICE(TEST_LOGGER_SERVICE, TestLoggerObject);
