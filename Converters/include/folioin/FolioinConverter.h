// Converter::FolioinConverter: one e-book conversion. The book is laid out
// into Letter pages by the e-book engine; the pages are shared among worker
// threads, each writing its range into a part document of its own made from
// the template; the parts are joined into the first one, which is saved at
// the output path with the user as Author and the application as Creator
// and Producer.
#pragma once

#include "converter/ProgressMonitor.h"
#include "document/Document.h"
#include "document/FileInfo.h"
#include "folioin/FolioinConverterService.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace EBook {
class EBookManager;
}

namespace Converter {

// The template and the part documents: nothing they hold is encrypted, so
// authentication always succeeds.
class _Document : public Core::Document {
public:
    ~_Document() override;
    bool Authenticate() override;
};

class FolioinConverter {
public:
    // Page size, margins and how often a part is saved.
    static constexpr int kPageWidth = 612;
    static constexpr int kPageHeight = 792;
    static constexpr int kMarginLeft = 25;
    static constexpr int kMarginTop = 30;
    static constexpr int kMarginRight = 25;
    static constexpr int kMarginBottom = 30;
    static constexpr int kSaveEvery = 300;

    struct Options {
        // 0: the hardware threads less one (at least one).
        int workers = 0;
        // Told of every save of a part at the end of a page: its index and
        // its page count (tests and tracing).
        std::function<void(int part, int pages)> onPartSaved;
    };

    // One per part document; the worker that writes it holds it by
    // reference.
    struct DocumentInfo {
        std::shared_ptr<_Document> document;
        // Every part inserts its blank pages from a template document of its
        // own: the core reads a document's objects lazily, so one template
        // shared by all workers would be read from several threads at once.
        std::shared_ptr<_Document> templateDocument;
        std::u16string path;
        int saveResult = 0;
        std::array<float, 4> margins{25, 30, 25, 30};
        bool flag1 = true;
        bool flag2 = true;
        int index = 0;
    };

    // Calls Begin and SetRange(0, 100), then sets up the core's folders.
    explicit FolioinConverter(const EBookConvertParameters& parameters, Options options);
    // The working folder goes with the manager; End is reported here when
    // the run left before reporting it (an exception).
    ~FolioinConverter();
    FolioinConverter(const FolioinConverter&) = delete;
    FolioinConverter& operator=(const FolioinConverter&) = delete;

    // The whole conversion; reports SetProgress and End(0) once before it
    // returns.
    bool Convert();
    bool Encrypted() const { return encrypted_; }
    // Percent of the book's pages written, truncated.
    int GetProgress() const;

    // The number of workers for a machine of that many hardware threads.
    static int WorkerCount(unsigned hardwareThreads);
    // The user logged on, or empty.
    static std::u16string UserName();

private:
    // The progress table, with End reported exactly once.
    class Session {
    public:
        explicit Session(const EBookConvertParameters& parameters);
        ~Session();
        const SL::ProgressMonitor& Monitor() const { return monitor_; }
        void End();

    private:
        SL::ProgressMonitor monitor_;
        bool ended_ = false;
    };

    bool Run();
    bool ConvertPageRange(DocumentInfo& info, int first, int end);
    bool LoadPart(int index, std::vector<DocumentInfo>& parts);
    static void ReleaseWrittenPage(_Document& document, int pageIndex);
    int SavePart(DocumentInfo& info);
    Core::FileInfoSaveOptions Information() const;
    void ReportProgress();
    void RemoveExtraPartFiles(std::vector<DocumentInfo>& parts);
    std::u16string TemplatePath() const;

    Session session_;
    Options options_;
    std::u16string inputPath_;
    std::u16string outputPath_;
    std::u16string tempFolder_;
    std::u16string applicationName_;
    std::u16string author_;
    std::shared_ptr<EBook::EBookManager> manager_;
    int pageCount_ = 0;
    int pagesDone_ = 0;
    bool fontsFailed_ = false;
    bool encrypted_ = false;
    // Set when a worker left with an error: the others stop after their
    // current page.
    std::atomic<bool> abandoned_{false};
    mutable std::mutex progressLock_;
    std::mutex layoutLock_;
};

} // namespace Converter
