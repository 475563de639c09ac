// Converter::BaseConverter: the page loop every PDF-to-Office conversion
// runs on. One object is one conversion: the converter service builds a
// driver (a subclass) from the parameter block, calls Run once on its own
// thread and destroys it. The base sets up the core's folders, opens the
// input, walks the page range with weighted, throttled progress and cancel
// checks, and turns the outcome into a result code; the driver prepares its
// output, exports each page and finishes the result.
//
//   class MyDriver : public Converter::BaseConverter { ... };
//   MyDriver driver(parameters);
//   const int32_t result = driver.Run();
#pragma once

#include "converter/ConvertParameters.h"
#include "converter/ProgressMonitor.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Core {
class Page;
class PageElementSequence;
class TextBlock;
} // namespace Core

namespace Converter {

class BaseCellTextParamAnalyser;
class ConvDocument;
class Table;

// What ProcessPage hands ExportPage for one page.
struct PageContext {
    uint32_t pageIndex = 0;
    std::shared_ptr<Core::Page> page;
    // The working copy of the page content.
    std::shared_ptr<Core::PageElementSequence> sequence;
    // Page text placed outside tables.
    std::vector<std::shared_ptr<Core::TextBlock>> textList;
    // Each table with its layer number.
    std::vector<std::pair<std::shared_ptr<Table>, int32_t>> tableList;
    uintptr_t reserved = 0;
};

// Receives a percent from 0 to 100 of the extraction of the page in hand.
using ProgressFunction = std::function<void(float& percent)>;

class BaseConverter {
public:
    explicit BaseConverter(const ConvertParameters& parameters);
    virtual ~BaseConverter();
    BaseConverter(const BaseConverter&) = delete;
    BaseConverter& operator=(const BaseConverter&) = delete;

    // Overall percent of the run.
    virtual int32_t GetProgress();
    // "LABEL" (Page K of N) , with the page's label (or its number) and its
    // place in the range.
    virtual void GetPageCaption(std::u16string& caption);
    virtual bool IsFinished();
    // The driver's chain, writers and output; false stops the run.
    virtual bool Prepare() = 0;
    virtual void ProcessPage(const std::shared_ptr<Core::Page>& page, uint32_t index, const ProgressFunction& progress);
    virtual void ExportPage(PageContext& context) = 0;
    // Saves or discards the result; runs once after the loop.
    virtual void Finish() = 0;
    virtual void CreateCellTextParamAnalyser(std::shared_ptr<BaseCellTextParamAnalyser>& analyser) = 0;
    // Whether the table pre-pass looks for tables.
    virtual bool IsGroupingEnabled() { return true; }
    // Whether the table pre-pass turns vector outlines into rulings.
    virtual bool IsOutlineConversionEnabled() { return false; }
    // Whether forms that draw text are opened in the page's working copy
    // (ExpandTextForms) before the pre-pass.
    virtual bool OpensTextForms() { return false; }

    // The whole conversion; one of the ConvertResult codes, or the result a
    // driver stored. Runs of all converters of the process take turns: the
    // core's folders and font catalogue they set up are process-wide.
    int32_t Run();

    void SetExtractionProgress(float& percent);
    void SetExportProgress(float fraction);
    // Counts the page in hand as done and moves on to page `next`.
    void NextPage(uint32_t next);
    // Opens the input as the conversion's document. A failure to open is
    // kept (OpenFailure), not raised.
    void LoadDocument(const std::u16string& path);
    // Stores the page's output scale, the same on both axes: its UserUnit
    // times 0.013889 times 96 (device pixels per unit of the page's space
    // at 96 dots per inch). Run sets it for every page before ProcessPage.
    void SetPageOutputScale(const Core::Page& page);
    // The output scale of the page in hand; kDefaultOutputScale until a
    // page set it.
    float GetPageOutputScaleX() const { return outputScaleX_; }
    float GetPageOutputScaleY() const { return outputScaleY_; }
    // The host shows the last percentage for this long before the end is
    // told.
    static constexpr std::chrono::milliseconds kFinalPause{333};
    // The output scale of a page of UserUnit 1.
    static constexpr float kDefaultOutputScale = 1.0f * 0.013889f * 96;

    // Why the input did not open; empty when it did (or before Run).
    const std::string& OpenFailure() const { return openFailure_; }
    // Why the run could not start (the temporary folder cannot be made);
    // empty otherwise. Run then answers "preparation failed".
    const std::string& SetupFailure() const { return setupFailure_; }

protected:
    const std::shared_ptr<ConvDocument>& GetDocument() const { return document_; }
    const std::shared_ptr<SL::ProgressMonitor>& GetProgressMonitor() const { return progress_; }
    // A non-zero result ends the run after the page in hand and becomes
    // Run's result.
    void StoreResult(int32_t result) { storedResult_ = result; }
    int32_t GetStoredResult() const { return storedResult_; }
    // Set by Finish when, after a cancel, the partial result was saved.
    void SetPartialResultSaved(bool saved) { partialResultSaved_ = saved; }
    PartialSaveCallback GetPartialSaveCallback() const { return partialSave_; }
    uintptr_t GetPartialSaveValue() const { return partialSaveValue_; }
    uint32_t GetFirstPage() const { return firstPage_; }
    uint32_t GetLastPage() const { return lastPage_; }
    uint32_t GetPageCount() const { return pageCount_; }
    uint32_t GetPagesDone() const { return pagesDone_; }
    uint32_t GetCurrentPage() const { return currentPage_; }
    // A driver with no one watching its progress, such as a test's, may
    // shorten the final pause.
    void SetFinalPause(std::chrono::milliseconds pause) { finalPause_ = pause; }

private:
    bool IsCancelled() const { return progress_->IsCancelled(); }
    // Brings the range within the document, so that "to the end" ends and
    // a range without pages counts none.
    void ClampRange(int32_t documentPages);
    int32_t RunLocked();
    // Makes a missing temporary folder; false, with the reason kept, when
    // it cannot be made.
    bool MakeTemporaryFolder();
    // Progress in points of the run for the three stage fractions, as the
    // throttle compares it.
    float ThrottleValue(float loaded, float extracted, float exported) const;
    // Stores the changed stage and reports when the run moved by a point.
    void ReportStage(float& stage, float candidate);

    std::shared_ptr<ConvDocument> document_;
    bool finished_ = false;
    std::chrono::milliseconds finalPause_ = kFinalPause;
    int32_t storedResult_ = 0;
    bool partialResultSaved_ = false;
    std::shared_ptr<SL::ProgressMonitor> progress_;
    uint32_t firstPage_;
    uint32_t lastPage_;
    uintptr_t partialSaveValue_;
    uint32_t pageCount_;
    uint32_t pagesDone_ = 0;
    uint32_t currentPage_;
    float outputScaleX_ = kDefaultOutputScale;
    float outputScaleY_ = kDefaultOutputScale;
    float loadedFraction_ = 0;
    float extractedFraction_ = 0;
    float exportedFraction_ = 0;
    std::u16string password_;
    PartialSaveCallback partialSave_;
    // Kept for Run, which sets up the core and opens the input under the
    // process-wide lock.
    std::u16string inputPath_;
    std::u16string applicationDataFolder_;
    std::u16string temporaryFolder_;
    std::u16string applicationFolder_;
    bool opened_ = false;
    std::string openFailure_;
    std::string setupFailure_;
};

} // namespace Converter
