// Interim clients of "Logger" and "LocaleManager", asked for by name once per
// module and called through the entries the support library's clients use.
#include "SupportClients.h"

#include <service-common/EntryCall.h>
#include <service-common/ServiceProvider.h>

#include <mutex>

namespace jobrunner {
namespace {

// The place record every "Logger" entry takes.
struct LogPlace {
    const char* file;
    int32_t line;
    const char* function;
};

// "Logger" entries: 0 narrow line, 1 UTF-16 line, 4 current level (0 writes nothing).
using LogNarrowFn = int32_t(SL_STDCALL*)(ServiceObject* logger, const char* text, int32_t level,
    const LogPlace* place);
using LogWideFn = int32_t(SL_STDCALL*)(ServiceObject* logger, const char16_t* text, int32_t level,
    const LogPlace* place);
using GetLevelFn = int32_t(SL_STDCALL*)(ServiceObject* logger, int32_t* level);
constexpr uint32_t kLogNarrowEntry = 0;
constexpr uint32_t kLogWideEntry = 1;
constexpr uint32_t kGetLevelEntry = 4;

// "LocaleManager" entry 8: (text pointer preset to the source, source); it may
// point the text at the translation, which is copied at once.
using TranslateFn = int32_t(SL_STDCALL*)(ServiceObject* manager, const char16_t** text, const char16_t* source);
constexpr uint32_t kTranslateEntry = 8;

// A service asked for once; a failed request leaves it empty for good.
class ServiceOnce {
public:
    // requiredInterface: the interface the object must have, or null for any.
    ServiceOnce(const char* name, const char* requiredInterface) : name_(name), requiredInterface_(requiredInterface)
    {
    }

    ServiceObject* Get()
    {
        std::call_once(once_, [this] {
            try {
                SODetails::BasicServiceObjectPtr object = SP::QueryServiceObject(name_);
                if (object &&
                    (requiredInterface_ == nullptr || object->interfaceId == SODetails::HashName(requiredInterface_))) {
                    object_ = std::move(object);
                }
            } catch (const ServiceObjectException&) {
                // No such service: lines are dropped, texts stay untranslated.
            }
        });
        return object_.get();
    }

private:
    const char* name_;
    const char* requiredInterface_;
    std::once_flag once_;
    SODetails::BasicServiceObjectPtr object_;
};

ServiceObject* Logger()
{
    static ServiceOnce logger("Logger", "Logger");
    return logger.Get();
}

ServiceObject* LocaleManager()
{
    static ServiceOnce manager("LocaleManager", nullptr);
    return manager.Get();
}

} // namespace

bool IsLogEnabled(int32_t level)
{
    ServiceObject* logger = Logger();
    if (logger == nullptr) {
        return false;
    }
    int32_t current = 0;
    SODetails::CallEntry<GetLevelFn>(logger, kGetLevelEntry, &current);
    return current != 0 && level <= current;
}

void LogWrite(std::string_view text, int32_t level, const char* file, int32_t line, const char* function)
{
    if (ServiceObject* logger = Logger()) {
        const std::string terminated(text);
        const LogPlace place{file, line, function};
        SODetails::CallEntry<LogNarrowFn>(logger, kLogNarrowEntry, terminated.c_str(), level, &place);
    }
}

void LogWrite(std::u16string_view text, int32_t level, const char* file, int32_t line, const char* function)
{
    if (ServiceObject* logger = Logger()) {
        const std::u16string terminated(text);
        const LogPlace place{file, line, function};
        SODetails::CallEntry<LogWideFn>(logger, kLogWideEntry, terminated.c_str(), level, &place);
    }
}

void LogException(const ServiceObjectException& error, int32_t level)
{
    if (IsLogEnabled(level)) {
        LogWrite(error.Message(), level, error.File().c_str(), error.Line(), error.Function().c_str());
    }
}

std::u16string Translate(std::u16string_view text)
{
    const std::u16string source(text);
    ServiceObject* manager = LocaleManager();
    const char16_t* translated = source.c_str();
    SODetails::CallEntry<TranslateFn>(manager, kTranslateEntry, &translated, source.c_str());
    return translated != nullptr ? std::u16string(translated) : source;
}

} // namespace jobrunner
