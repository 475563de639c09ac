// "HeadlessUIHost", the UI host of the headless views (a program registers
// it as "UIHost"), and "JournalLogger", a "Logger" whose failure and error
// lines (levels 1 and 2) go to the journal.
#include "HeadlessView.h"
#include "Journal.h"

#include <logger/LoggerService.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerSlots.h>

namespace headlessview {
namespace {

// The answers of a message box.
constexpr int32_t kAnswerYes = 6;
constexpr int32_t kAnswerNo = 7;

std::string Utf8(const char16_t* text)
{
    return text != nullptr ? Charsetkit::Utf16ToUtf8(text) : std::string();
}

// A log line as the journal keeps it: its first line (a caught error's
// place follows on lines of its own).
void JournalLog(int32_t level, const std::string& text)
{
    Journal("log " + std::to_string(level) + " " + text.substr(0, text.find('\n')));
}

class HeadlessUIHostImpl {
public:
    int32_t Reserved() { return SO_SUCCESS_1; }
    int32_t ShowMessage(const char16_t* text, const char16_t* caption, int32_t, int32_t, int32_t* answer)
    {
        Journal("message " + Utf8(text) + " | " + Utf8(caption));
        if (answer != nullptr) {
            *answer = Answer() ? kAnswerYes : kAnswerNo;
        }
        return SO_OK;
    }
    int32_t PrintDocument()
    {
        Journal("print");
        return SO_OK;
    }
    int32_t AskToOpen(const char16_t* target, uint8_t* open)
    {
        if (target == nullptr || open == nullptr) {
            return SO_BAD_PARAMETER;
        }
        Journal("ask " + Utf8(target));
        *open = Answer() ? 1 : 0;
        return SO_OK;
    }
    int32_t ReportOpen(const char16_t* target, int32_t opened)
    {
        Journal(std::string(opened != 0 ? "launch " : "refuse ") + Utf8(target));
        return SO_OK;
    }
    // The driver's entries: where journal lines go, and the user's answer.
    int32_t SetJournal(JournalSink sink, void* context)
    {
        SetJournalSink(sink, context);
        return SO_OK;
    }
    int32_t SetUserAnswer(int32_t yes)
    {
        SetAnswer(yes != 0);
        return SO_OK;
    }
};

using HostObject = SODetails::ServiceObjectCppTheConcrete<host::Interface<HeadlessUIHostImpl>, HeadlessUIHostImpl>;
static_assert(HostObject::Interface::tableSize == host::kTableSize);

class JournalLoggerImpl {
public:
    int32_t LogNarrow(const char* text, int32_t level, const LogPlace*)
    {
        if (text != nullptr && level >= 1 && level <= 2) {
            JournalLog(level, text);
        }
        return SO_OK;
    }
    int32_t LogWide(const char16_t* text, int32_t level, const LogPlace*)
    {
        if (text != nullptr && level >= 1 && level <= 2) {
            JournalLog(level, Utf8(text));
        }
        return SO_OK;
    }
    int32_t LogSystemError(uint32_t code, const LogPlace*)
    {
        Journal("log 2 system error " + std::to_string(code));
        return SO_OK;
    }
    int32_t LogHResult(int32_t result, const LogPlace*)
    {
        Journal("log 2 result " + std::to_string(result));
        return SO_OK;
    }
    int32_t GetLevel(int32_t* level)
    {
        if (level == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *level = logger_abi::kMaxLevel;
        return SO_OK;
    }
    int32_t SetLevel(int32_t) { return SO_OK; }
    int32_t SetFile(const char16_t*) { return SO_OK; }
};

using LoggerObject =
    SODetails::ServiceObjectCppTheConcrete<logger_abi::Interface<JournalLoggerImpl>, JournalLoggerImpl>;
static_assert(LoggerObject::Interface::tableSize == logger_abi::kTableSize);

} // namespace
} // namespace headlessview

SO_REGISTER_SERVICE("HeadlessUIHost", headlessview::HostObject);
SO_REGISTER_SERVICE("JournalLogger", headlessview::LoggerObject);
