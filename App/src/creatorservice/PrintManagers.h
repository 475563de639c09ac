// The print managers: each prints one document to the conversion server's
// printer. The office kinds go through a headless LibreOffice
// (`soffice --headless --pt QUEUE FILE`), which opens, prints and closes the
// document itself; any other file is handed to its desktop default with
// `xdg-open`. Programs are started from argument vectors, never a shell.
#pragma once
#include <list>
#include <string>
#include <utility>

namespace CreatorServiceLib {

// Where documents are printed and with which programs.
struct PrintSetup {
    std::string soffice = "soffice"; // a name without slash is looked up on PATH
    std::string opener = "xdg-open";
    std::string queue; // the conversion server's printer queue
};

class OfficeManager {
public:
    explicit OfficeManager(PrintSetup setup) : setup_(std::move(setup)) {}
    virtual ~OfficeManager() = default;
    OfficeManager(const OfficeManager&) = delete;
    OfficeManager& operator=(const OfficeManager&) = delete;

    virtual bool Print(const std::wstring& path) = 0;
    virtual void CloseDocument(const std::wstring& name) = 0;

protected:
    // Closes the documents Print left open, in list order.
    void CloseOpenedDocuments();
    // Prints through headless LibreOffice and waits for it; true when it
    // ran and exited with 0. Refused without a queue.
    bool PrintThroughOffice(const std::wstring& path) const;

    PrintSetup setup_;
    std::list<std::wstring> openedDocuments_;
};

// The headless office opens nothing that outlives its own run, so the office
// managers keep no opened documents and have nothing to close.
class WordManager : public OfficeManager {
public:
    using OfficeManager::OfficeManager;
    ~WordManager() override { CloseOpenedDocuments(); }
    bool Print(const std::wstring& path) override { return PrintThroughOffice(path); }
    void CloseDocument(const std::wstring& /*name*/) override {}
};

class ExcelManager : public OfficeManager {
public:
    using OfficeManager::OfficeManager;
    ~ExcelManager() override { CloseOpenedDocuments(); }
    bool Print(const std::wstring& path) override { return PrintThroughOffice(path); }
    void CloseDocument(const std::wstring& /*name*/) override {}
};

class PowerPointManager : public OfficeManager {
public:
    using OfficeManager::OfficeManager;
    ~PowerPointManager() override { CloseOpenedDocuments(); }
    bool Print(const std::wstring& path) override { return PrintThroughOffice(path); }
    void CloseDocument(const std::wstring& /*name*/) override {}
};

// Hands the file to its desktop default, not waited for; true when the
// opener could be started.
class UnknownFormatManager : public OfficeManager {
public:
    using OfficeManager::OfficeManager;
    bool Print(const std::wstring& path) override;
    void CloseDocument(const std::wstring& /*name*/) override {}
};

// UTF-8 form of a wide path (as the file system names it).
std::string NarrowPath(const std::wstring& path);
std::wstring WidePath(const std::string& path);

} // namespace CreatorServiceLib
