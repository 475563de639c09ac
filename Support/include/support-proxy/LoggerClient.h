// The module's client of the "Logger" service. The service is looked up once,
// on first use; without a usable "Logger" every call returns quietly.
// Levels: 1 critical errors and caught exceptions, 2 errors the program
// survives, 3 progress, 4 detail.
//
// Part of the service-object framework (every module has one client, which
// its entry wrappers write their failures through) and used by the support
// library alike.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

class LoggerClient {
public:
    enum Status : int32_t { kNotAsked = 0, kUsable = 1, kNotUsable = 2, kReleased = 3, kAsking = 4 };
    // Levels of a line; a higher number is a less important line.
    enum Level : int32_t { kFailure = 1, kError = 2, kInformation = 3, kVerbose = 4 };

    LoggerClient() = default;
    LoggerClient(const LoggerClient&) = delete;
    LoggerClient& operator=(const LoggerClient&) = delete;

    // The module's client, made on first use (and again, to be kept until the
    // process ends, when used after the module's statics were destroyed).
    static LoggerClient& Instance();

    // On the first call asks for "Logger" and accepts it only when its
    // interface is "Logger"; true while such a logger is held. Other threads
    // that use the client meanwhile wait for the answer, but at most
    // kFirstUseWait: the asking thread may need a lock of the service provider
    // that a waiting thread holds (a line of that thread is then dropped).
    // Calls that the request itself leads to on the asking thread answer false.
    bool IsValid();
    // True when the logger's level is not 0 and `level` is at most it.
    bool IsLevelEnabled(int32_t level);

    // Hand the line to the logger without the level test.
    void Log(const char16_t* text, int32_t level, const char* file, int32_t line, const char* function);
    void Log(const char* text, int32_t level, const char* file, int32_t line, const char* function);
    // The forms below hand the line over only when IsLevelEnabled(level).
    void Log(const std::u16string& text, int32_t level, const char* file, int32_t line, const char* function);
    void LogNarrow(const std::string& text, int32_t level, const char* file, int32_t line, const char* function);
    // The exception's description at level 1.
    void LogException(const std::exception& error, const char* file, int32_t line, const char* function);
    // The exception's message with its own place.
    void LogServiceObjectException(const ServiceObjectException& error, int32_t level);
    // A line describing the system error, without the level test.
    void LogSystemError(uint32_t code, const char* file, int32_t line, const char* function);

    // Gives the logger back; the client stays silent afterwards. Called by the
    // host at shutdown, after every other thread that logs has stopped.
    void Release();

    Status GetStatus() const { return static_cast<Status>(status_.load(std::memory_order_acquire)); }

private:
    void QueryLogger();
    void WriteWide(const char16_t* text, int32_t level, const char* file, int32_t line, const char* function);
    void WriteNarrow(const char* text, int32_t level, const char* file, int32_t line, const char* function);

    static constexpr std::chrono::seconds kFirstUseWait{2};

    std::atomic<int32_t> status_{kNotAsked};
    // Written once, by the thread that asks, before the status says usable.
    SODetails::BasicServiceObjectPtr logger_;
    std::atomic<std::thread::id> asker_{};
    std::mutex answered_;
    std::condition_variable answer_;
};
