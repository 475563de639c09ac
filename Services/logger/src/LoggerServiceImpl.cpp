// The logger module: "ConsoleLogger" writes lines to stderr, "FileLogger" to
// a file (by default <product>.log in the product's folder under the XDG
// state directory, made on the first line). Both serve the "Logger"
// interface; the program picks one with ServiceProviderRegService.
//
// A console logger that the program gives a file keeps the full record
// there and shows on stderr only the errors the program survives (level 2:
// an attachment that failed, a move that did not happen), which it reports
// nowhere else. Level 1 lines are exceptions the code caught: a setting read
// that falls back to its default, or a critical error that the program
// announces on stderr in its own words; progress lines are no news on
// success. At level 4 (details asked) every line is shown as well.
#include <logger/Log.h>
#include <logger/LoggerService.h>

#include <brand/brand.h>
#include <platform/IgnoreError.h>
#include <services/Xdg.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerSlots.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace logger_service {
namespace {

std::string ProductName()
{
    const char16_t* name = nullptr;
    GetProductNameDll(&name);
    return Charsetkit::Utf16ToUtf8(name != nullptr ? name : u"");
}

// "<file>:<line> <function>"
std::string PlaceText(const LogPlace* place)
{
    if (place == nullptr) {
        return "?";
    }
    // Source and function names are narrow texts of the ANSI code page.
    std::string text = place->file != nullptr ? Charsetkit::Utf16ToUtf8(Charsetkit::AcpToWide(place->file)) : "?";
    text.append(":").append(std::to_string(place->line));
    if (place->function != nullptr && place->function[0] != '\0') {
        text.append(" ").append(Charsetkit::Utf16ToUtf8(Charsetkit::AcpToWide(place->function)));
    }
    return text;
}

class LoggerImpl {
public:
    explicit LoggerImpl(bool console)
        : console_(console),
          level_(console ? logger_abi::kConsoleDefaultLevel : logger_abi::kFileDefaultLevel),
          consoleSink_(true),
          fileSink_(false)
    {
    }

    int32_t LogNarrow(const char* text, int32_t level, const LogPlace* place)
    {
        if (text == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (Passes(level)) {
            Write(level, place, Charsetkit::Utf16ToUtf8(Charsetkit::AcpToWide(text)));
        }
        return SO_OK;
    }

    int32_t LogWide(const char16_t* text, int32_t level, const LogPlace* place)
    {
        if (text == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (Passes(level)) {
            std::string utf8;
            try {
                utf8 = Charsetkit::Utf16ToUtf8(text);
            } catch (const ServiceObjectException&) {
                platform::IgnoreError("the line is written with a placeholder for the text");
                utf8 = "(a text that is not valid UTF-16)";
            }
            Write(level, place, utf8);
        }
        return SO_OK;
    }

    int32_t LogSystemError(uint32_t code, const LogPlace* place)
    {
        constexpr int32_t kLevel = 2;
        if (Passes(kLevel)) {
            const char* description = code <= INT32_MAX ? strerrordesc_np(static_cast<int>(code)) : nullptr;
            Write(kLevel, place,
                "system error " + std::to_string(code) + ": " + (description != nullptr ? description : "unknown"));
        }
        return SO_OK;
    }

    int32_t LogHResult(int32_t result, const LogPlace* place)
    {
        constexpr int32_t kLevel = 2;
        if (Passes(kLevel)) {
            char text[32];
            std::snprintf(text, sizeof text, "HRESULT 0x%08X", static_cast<uint32_t>(result));
            Write(kLevel, place, text);
        }
        return SO_OK;
    }

    int32_t GetLevel(int32_t* level)
    {
        if (level == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *level = level_.load(std::memory_order_relaxed);
        return SO_OK;
    }

    int32_t SetLevel(int32_t level)
    {
        if (level < 0 || level > logger_abi::kMaxLevel) {
            return SO_BAD_PARAMETER;
        }
        level_.store(level, std::memory_order_relaxed);
        return SO_OK;
    }

    int32_t SetFile(const char16_t* path)
    {
        const std::string file = path != nullptr ? Charsetkit::Utf16ToUtf8(path) : std::string();
        if (!fileSink_.SetFile(file)) {
            throw ServiceObjectException(SO_BAD_PARAMETER, u"Cannot open the log file.", "Logger::SetFile",
                __FILE__, __LINE__);
        }
        fileChosen_.store(true);
        return SO_OK;
    }

private:
    bool Passes(int32_t level) const
    {
        const int32_t current = level_.load(std::memory_order_relaxed);
        return current != 0 && level <= current;
    }

    void Write(int32_t level, const LogPlace* place, const std::string& text)
    {
        const std::string line = platform_log::FormatLine(level, PlaceText(place), text);
        if (!console_) {
            OpenDefaultFileOnce();
            fileSink_.WriteLine(line);
            return;
        }
        if (!fileSink_.HasFile()) {
            consoleSink_.WriteLine(line);
            return;
        }
        fileSink_.WriteLine(line);
        if (level == kSurvivedError || level_.load(std::memory_order_relaxed) == logger_abi::kMaxLevel) {
            consoleSink_.WriteLine(line);
        }
    }

    // The file logger's own file, unless the program chose one.
    void OpenDefaultFileOnce()
    {
        std::call_once(defaultFileOnce_, [this] {
            if (fileChosen_.load()) {
                return;
            }
            const std::string folder = xdg::JoinPath(xdg::StateHome(), ProductName());
            if (xdg::StateHome().empty() || !xdg::EnsurePrivateDirectory(folder)) {
                return;
            }
            fileSink_.SetFile(xdg::JoinPath(folder, ProductName() + ".log"));
        });
    }

    const bool console_;
    std::atomic<int32_t> level_;
    // The level of errors the program survives and reports only in the log.
    static constexpr int32_t kSurvivedError = 2;

    platform_log::LineSink consoleSink_; // stderr, used by the console logger
    platform_log::LineSink fileSink_;    // the log file, when there is one
    std::atomic<bool> fileChosen_{false};
    std::once_flag defaultFileOnce_;
};

class ConsoleLoggerImpl : public LoggerImpl {
public:
    ConsoleLoggerImpl() : LoggerImpl(true) {}
};

class FileLoggerImpl : public LoggerImpl {
public:
    FileLoggerImpl() : LoggerImpl(false) {}
};

template <class Impl>
using LoggerObject = SODetails::ServiceObjectCppTheConcrete<logger_abi::Interface<Impl>, Impl>;
static_assert(LoggerObject<ConsoleLoggerImpl>::Interface::tableSize == logger_abi::kTableSize);

} // namespace
} // namespace logger_service

SO_REGISTER_SERVICE("ConsoleLogger", logger_service::LoggerObject<logger_service::ConsoleLoggerImpl>);
SO_REGISTER_SERVICE("FileLogger", logger_service::LoggerObject<logger_service::FileLoggerImpl>);
