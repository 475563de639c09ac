// The conversion client: turns a document into a PDF document through the
// outside conversion server. It announces the job to the server in an XML
// record, prints the document to the server's printer, and waits for the
// server to signal the job's success or failure event.
//
// The server is reached over a per-user Unix socket. A request is one line
// "METHOD BYTES" followed by BYTES of UTF-16LE text (the XML record, or for
// EnableIEPrinting "-1 VALUE" / "0 VALUE"); the answer is one line holding
// the HRESULT in hexadecimal ("0x80004005"), optionally followed by a space
// and the server's description of a failure. The job's two events are the
// started flags of single-instance guards of the user ("fail_" and
// "success_" followed by the CreatorId) in the events folder; the server
// opens the one that applies and sets it.
#pragma once
#include "CreatorRecords.h"
#include "PrintManagers.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace Creator {

class ICreatorError {
public:
    virtual ~ICreatorError() = default;
    virtual void SetErrorText(const std::wstring& text) = 0;
    virtual std::wstring GetErrorText() const = 0;
};

class ICreator {
public:
    virtual ~ICreator() = default;
    virtual bool Create(CreatorSettings& settings, const std::function<bool()>& printAction, bool wait,
        bool reportFailure) = 0;
    virtual bool CreateFromFile(CreatorSettings& settings, const std::wstring& path, bool wait) = 0;
};

class IIEPrintHelper {
public:
    virtual ~IIEPrintHelper() = default;
    virtual void EnableIEPrinting(bool enable, int32_t value) = 0;
};

} // namespace Creator

namespace CreatorServiceLib {

// Where the server and the printer are.
struct CreatorConfig {
    std::string socketPath;  // empty: no server configured
    std::string eventFolder; // the user's instance folder for the job events
    PrintSetup print;
    // How long a job may wait for the server's signal; the result is false
    // when it runs out.
    std::chrono::milliseconds waitLimit{std::chrono::minutes(30)};
    // How long the server may take to answer one call.
    std::chrono::milliseconds callTimeout{std::chrono::seconds(60)};
};

// The configuration from the machine settings: "ConversionSocket" and
// "ConversionPrinter" of the settings path, the events in the product's
// instance folder. A value that cannot be read is left empty.
CreatorConfig MachineCreatorConfig();

class CreatorProxy : public Creator::ICreatorError, public Creator::ICreator, public Creator::IIEPrintHelper {
public:
    explicit CreatorProxy(CreatorConfig config);
    // The process-wide instance, made once on first use (also when several
    // threads ask at the same time) from the machine configuration; after
    // its destruction at exit, std::logic_error "Dead Reference Detected".
    static CreatorProxy& Instance();

    void SetErrorText(const std::wstring& text) override;
    std::wstring GetErrorText() const override;

    bool Create(Creator::CreatorSettings& settings, const std::function<bool()>& printAction, bool wait,
        bool reportFailure) override;
    bool CreateFromFile(Creator::CreatorSettings& settings, const std::wstring& path, bool wait) override;
    void EnableIEPrinting(bool enable, int32_t value) override;

    // A fresh CreatorId: a random GUID in registry form (38 characters with
    // braces), "CreatorId" when none can be made.
    static std::wstring NewCreatorId();

private:
    CreatorConfig config_;
    mutable std::mutex lock_;
    std::wstring errorText_;
};

// HRESULTs of the client's own failures.
constexpr int32_t kHrClassNotRegistered = static_cast<int32_t>(0x80040154);
constexpr int32_t kHrServerExecFailure = static_cast<int32_t>(0x80080005);
constexpr int32_t kHrUnexpected = static_cast<int32_t>(0x8000FFFF);

} // namespace CreatorServiceLib
