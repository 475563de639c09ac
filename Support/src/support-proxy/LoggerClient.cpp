/*
 * Sends log lines to the Logger service and drops them when there is none. The first IsValid call
 * looks the service up: status_ goes from kNotAsked through kAsking to kUsable or kNotUsable, and
 * Release sets it to kReleased. The logging functions test IsValid before they touch logger_, and
 * those that take a string object or an exception also ask IsLevelEnabled. A kNotUsable answer is
 * kept and not asked for again.
 */
#include <support-proxy/LoggerClient.h>

#include <platform/IgnoreError.h>
#include <service-common/EntryCall.h>

#include <support-proxy/LoggerSlots.h>
#include <service-common/ServiceProvider.h>

#include <mutex>

namespace {

// The module's client: made on first use and destroyed with the module's
// statics; a use after that makes one that is kept until the process ends.
std::mutex g_clientMutex;
LoggerClient* g_client = nullptr;
bool g_clientDestroyed = false;

// Its object is defined after g_clientMutex and so is destroyed before it, which is why the
// destructor can still take the lock.
struct ClientReaper {
    ~ClientReaper()
    {
        std::lock_guard lock(g_clientMutex);
        delete g_client;
        g_client = nullptr;
        g_clientDestroyed = true;
    }
} g_clientReaper;

} // namespace

LoggerClient& LoggerClient::Instance()
{
    std::lock_guard lock(g_clientMutex);
    if (g_client == nullptr) {
        // After the reaper ran (g_clientDestroyed), nothing destroys this one:
        // it is kept until the process ends.
        g_client = new LoggerClient();
    }
    return *g_client;
}

void LoggerClient::QueryLogger()
{
    SODetails::BasicServiceObjectPtr logger;
    try {
        logger = SP::QueryServiceObject("Logger");
    } catch (const std::exception&) {
        platform::IgnoreError("no usable logger: lines are dropped");
        logger.Reset();
    }
    // An object found under the name but with another interface is not used, since the logger_abi
    // calls rely on the Logger's own table.
    const bool usable = logger && logger->interfaceId == SODetails::HashName("Logger");
    if (usable) {
        // Set before status_ becomes kUsable, so a thread that reads kUsable with acquire order
        // also sees the pointer.
        logger_ = std::move(logger);
    }
    int32_t asking = kAsking;
    if (!status_.compare_exchange_strong(asking, usable ? kUsable : kNotUsable, std::memory_order_acq_rel) && usable) {
        // Released meanwhile: the client stays silent.
        logger_.Reset();
    }
}

// The thread that wins the exchange does the lookup, and other threads wait for it no longer than
// kFirstUseWait. If the lookup itself logs something on the asking thread, that inner call gets
// false at once instead of waiting for its own answer.
bool LoggerClient::IsValid()
{
    int32_t status = status_.load(std::memory_order_acquire);
    if (status == kNotAsked) {
        // A lost exchange loads the current status_ into status, so the test below sees kAsking or
        // the final answer.
        if (status_.compare_exchange_strong(status, kAsking, std::memory_order_acq_rel)) {
            // Other threads never read their own id here, whenever they look.
            asker_.store(std::this_thread::get_id(), std::memory_order_relaxed);
            QueryLogger();
            {
                // Taken so that a waiter cannot miss the notification between
                // its test and its wait.
                std::lock_guard lock(answered_);
            }
            answer_.notify_all();
            return status_.load(std::memory_order_acquire) == kUsable && logger_;
        }
    }
    if (status == kAsking && asker_.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        std::unique_lock lock(answered_);
        answer_.wait_for(lock, kFirstUseWait, [this] { return status_.load(std::memory_order_acquire) != kAsking; });
        // After a timeout this is still kAsking, so the caller is told false now, though a later
        // call may succeed.
        status = status_.load(std::memory_order_acquire);
    }
    return status == kUsable && logger_;
}

bool LoggerClient::IsLevelEnabled(int32_t level)
{
    if (!IsValid()) {
        return false;
    }
    int32_t current = 0;
    logger_abi::GetLevel(logger_.get(), &current);
    if (current == 0) {
        return false;
    }
    current = 0;
    logger_abi::GetLevel(logger_.get(), &current);
    // Lower numbers pass first: with a current level of 3, levels 1 to 3 are enabled and 4 is not.
    // A current level of 0 has already returned false for every level.
    return level <= current;
}

// logger_ is used without a test, so IsValid must have returned true first.
void LoggerClient::WriteWide(const char16_t* text, int32_t level, const char* file, int32_t line,
    const char* function)
{
    const LogPlace place{file, line, function};
    logger_abi::LogWide(logger_.get(), text, level, &place);
}

void LoggerClient::WriteNarrow(const char* text, int32_t level, const char* file, int32_t line,
    const char* function)
{
    const LogPlace place{file, line, function};
    logger_abi::LogNarrow(logger_.get(), text, level, &place);
}

// The level is not tested here but handed to the logger with the text, unlike in the overload that
// takes a string object.
void LoggerClient::Log(const char16_t* text, int32_t level, const char* file, int32_t line, const char* function)
{
    if (IsValid()) {
        WriteWide(text, level, file, line, function);
    }
}

void LoggerClient::Log(const char* text, int32_t level, const char* file, int32_t line, const char* function)
{
    if (IsValid()) {
        WriteNarrow(text, level, file, line, function);
    }
}

void LoggerClient::Log(const std::u16string& text, int32_t level, const char* file, int32_t line,
    const char* function)
{
    if (IsValid() && IsLevelEnabled(level)) {
        WriteWide(text.c_str(), level, file, line, function);
    }
}

void LoggerClient::LogNarrow(const std::string& text, int32_t level, const char* file, int32_t line,
    const char* function)
{
    if (IsValid() && IsLevelEnabled(level)) {
        WriteNarrow(text.c_str(), level, file, line, function);
    }
}

void LoggerClient::LogException(const std::exception& error, const char* file, int32_t line,
    const char* function)
{
    constexpr int32_t kLevel = 1;
    if (IsValid() && IsLevelEnabled(kLevel)) {
        WriteNarrow(error.what(), kLevel, file, line, function);
    }
}

void LoggerClient::LogServiceObjectException(const ServiceObjectException& error, int32_t level)
{
    if (IsValid() && IsLevelEnabled(level)) {
        // The place reported is the one stored in the error, where it was raised, not the place
        // that logs it.
        WriteWide(error.Message().c_str(), level, error.File().c_str(), error.Line(), error.Function().c_str());
    }
}

void LoggerClient::LogSystemError(uint32_t code, const char* file, int32_t line, const char* function)
{
    if (IsValid()) {
        const LogPlace place{file, line, function};
        logger_abi::LogSystemError(logger_.get(), code, &place);
    }
}

void LoggerClient::Release()
{
    // During a lookup the asking thread may be assigning logger_, so it must not be touched here.
    // That thread then fails its exchange in QueryLogger, because status_ is kReleased, and resets
    // the pointer itself.
    if (status_.exchange(kReleased, std::memory_order_acq_rel) != kAsking) {
        logger_.Reset();
    }
}
