/*
 * Converts a document page by page. Run takes a process-wide lock, makes the temporary folder,
 * sets up the core, opens the input and goes on to RunLocked, which clamps the page range and then
 * loads, analyses, exports and unloads one page at a time. The analysis works on a copy of the
 * page's content, which ProcessPage passes through TablePrepass to ExportPage. Progress is worked
 * out from the pages done and three stage fractions of the current page. A cancel or a stored
 * result ends the loop early and decides the return value.
 */
#include "converter/BaseConverter.h"
#include "converter/FormExpansion.h"
#include "converter/TablePrepass.h"

#include "converter/CellTextParamAnalyser.h"
#include "converter/ConvDocument.h"
#include "converter/CoreEnvironment.h"

#include "content/PageElementSequence.h"
#include "optcontent/OCProperties.h"
#include "pages/PDFPage.h"
#include "pages/PDFPageLabels.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"
#include "resources/Resource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

namespace Converter {

namespace {

// Stage weights of one page: loaded, extracted, exported.
constexpr float kLoadedWeight = 0.2f;
constexpr float kExtractedWeight = 0.3f;
// The three weights add up to 1, so a page with all stages full counts as one whole page.
constexpr float kExportedWeight = 0.5f;

// Conversions of one process take turns: each resets the core's
// process-wide folders and font catalogue before it opens its input.
std::mutex& RunLock()
{
    // Made on the first call, which the language keeps safe between threads.
    static std::mutex lock;
    return lock;
}

// A null pointer becomes an empty string, as building a string from null is undefined.
std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// The fonts the page's own content named. They are kept across the page's
// unload until the next page has loaded, so that the fonts consecutive pages
// share are read once; the page itself is let go.
std::vector<std::shared_ptr<Core::Resource>> PageFonts(const Core::Page& page)
{
    // Shared pointers keep the fonts alive on their own, whatever the page lets go.
    std::vector<std::shared_ptr<Core::Resource>> fonts;
    if (const auto& resources = page.GetResources()) {
        for (const auto& [name, font] : resources->GetMap(Core::ResourceKind::Font))
            fonts.push_back(font);
    }
    return fonts;
}

std::u16string Decimal(uint64_t number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// The range is zero-based and includes both ends, so pages 0 to 4 count as 5. The count is
// provisional until ClampRange has seen the document. Texts are copied, so the caller's strings
// need not outlive this call.
BaseConverter::BaseConverter(const ConvertParameters& parameters)
    : progress_(std::make_shared<SL::ProgressMonitor>(parameters.progress, parameters.progressContext)),
      firstPage_(parameters.firstPage),
      lastPage_(parameters.lastPage),
      partialSaveValue_(parameters.callerValue),
      pageCount_(parameters.lastPage - parameters.firstPage + 1),
      currentPage_(parameters.firstPage),
      password_(Text(parameters.password)),
      partialSave_(parameters.partialSave),
      inputPath_(Text(parameters.inputPath)),
      applicationDataFolder_(Text(parameters.applicationDataFolder)),
      temporaryFolder_(Text(parameters.temporaryFolder)),
      applicationFolder_(Text(parameters.applicationFolder))
{
}

BaseConverter::~BaseConverter() = default;

// Turns standard exceptions into openFailure_ rather than passing them on. opened_ becomes true
// only after a successful load of at least one page, and RunLocked relies on it.
void BaseConverter::LoadDocument(const std::u16string& path)
{
    opened_ = false;
    openFailure_.clear();
    try {
        document_ = std::make_shared<ConvDocument>(password_);
    } catch (const std::exception& e) {
        openFailure_ = e.what();
        return;
    }
    try {
        // A plain false is reported as a refused password; errors that are thrown keep their own
        // text.
        if (!document_->Load(path, {}, nullptr)) {
            openFailure_ = "the password does not open the document";
            return;
        }
        if (document_->GetPageCount() <= 0) {
            openFailure_ = "Document without pages.";
            return;
        }
        opened_ = true;
    } catch (const std::exception& e) {
        openFailure_ = e.what();
    }
}

// Cuts the range to the document: pages 2 to 20 of a 10-page document become 2 to 9, a count of 8.
// With nothing to convert only the count is set to 0 and the bounds stay as they were, which is
// why the page loop tests the count too.
void BaseConverter::ClampRange(int32_t documentPages)
{
    // A negative count would wrap to a huge one if cast directly.
    const uint32_t pages = static_cast<uint32_t>(std::max(documentPages, 0));
    if (pages == 0 || firstPage_ >= pages || firstPage_ > lastPage_) {
        pageCount_ = 0;
        return;
    }
    lastPage_ = std::min(lastPage_, pages - 1);
    pageCount_ = lastPage_ - firstPage_ + 1;
}

bool BaseConverter::MakeTemporaryFolder()
{
    setupFailure_.clear();
    if (temporaryFolder_.empty())
        return true;
    const std::filesystem::path folder(temporaryFolder_);
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    // A folder the caller named but that is not there yet is made, for the
    // user alone: the working files of a conversion are the document's.
    if (std::filesystem::create_directories(folder, error) && !error) {
        // Replaces the permissions of the folder just made, so group and others get none. A folder
        // that was there already returned above and keeps its own.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        return true;
    }
    // create_directories can return false without an error when the path exists, and then there is
    // no system message to quote.
    setupFailure_ = "the temporary folder " + folder.string() + " cannot be made"
        + (error ? ": " + error.message() : std::string(": a file of that name is in the way"));
    return false;
}

// Holds the lock for the whole conversion, so a second Run in the process waits. The lock is not
// recursive: nothing called from here may call Run on the same thread.
int32_t BaseConverter::Run()
{
    std::lock_guard<std::mutex> lock(RunLock());
    if (!MakeTemporaryFolder()) {
        finished_ = true;
        progress_->End(kConvertPrepareFailed);
        return kConvertPrepareFailed;
    }
    // Must come before the load, which works with the folders set here.
    InitCoreEnvironment(applicationDataFolder_, temporaryFolder_, applicationFolder_);
    LoadDocument(inputPath_);
    return RunLocked();
}

// Expects the run lock to be held and LoadDocument to have been called.
int32_t BaseConverter::RunLocked()
{
    if (!document_)
        return kConvertNoDocument;
    // A document that did not open has nothing to convert: the run ends
    // before the driver prepares an output it could not fill.
    if (!opened_) {
        finished_ = true;
        progress_->End(kConvertNoDocument);
        return kConvertNoDocument;
    }
    // Done before Prepare, so that it sees the final range and count.
    ClampRange(document_->GetPageCount());

    if (!Prepare()) {
        finished_ = true;
        progress_->End(kConvertPrepareFailed);
        return kConvertPrepareFailed;
    }
    progress_->Begin();
    progress_->SetRange(0, 100);

    std::vector<std::shared_ptr<Core::Resource>> previousFonts;
    // The clamped range ends below the document's page count, so the index
    // cannot wrap.
    for (uint32_t i = firstPage_; pageCount_ > 0 && i <= lastPage_; ++i) {
        const std::shared_ptr<Core::Page> page = document_->GetPage(static_cast<int32_t>(i));
        if (!page)
            continue;
        SetPageOutputScale(*page);
        page->EnsureLoaded();
        // The load also builds the page's editable text blocks, which the
        // page analysis does not read (it assembles the text of its own
        // copy of the content): they go at once rather than stay beside
        // the analysis until the page is unloaded.
        page->SetTextBlocks({});
        previousFonts.clear();
        bool withoutContent = false;
        {
            // The inner scope gives the read lock back before ProcessPage, which takes one of its
            // own.
            Core::SequenceReadLock content(page);
            withoutContent = content.Get() == nullptr;
        }
        // Set without a report; it enters the figures with the next one.
        loadedFraction_ = 1;
        if (IsCancelled())
            break;
        // A page without content skips analysis and export but still counts as done below.
        if (!withoutContent)
            ProcessPage(page, i, [this](float& percent) { SetExtractionProgress(percent); });
        if (IsCancelled())
            break;
        SetExportProgress(1);
        if (IsCancelled())
            break;
        // Collected while the page is still loaded, and held until the next page has loaded its
        // own.
        previousFonts = PageFonts(*page);
        page->Unload();
        NextPage(i + 1);
        if (storedResult_ != 0)
            break;
    }

    // Runs after an early end of the loop as well, whether by cancel or stored result.
    Finish();
    finished_ = true;
    std::this_thread::sleep_for(finalPause_);
    progress_->End(kConvertOk);

    // A stored result takes precedence over a cancel.
    if (storedResult_ != 0)
        return storedResult_;
    if (IsCancelled())
        return partialResultSaved_ ? kConvertCancelledPartialSaved : kConvertCancelledNothingSaved;
    return kConvertOk;
}

// With a user unit of 1, also used when there is no page object, the scale is 0.013889 times 96,
// about 1.3333 dots per unit.
void BaseConverter::SetPageOutputScale(const Core::Page& page)
{
    const Core::PDFPage* object = page.GetPageObject();
    const float userUnit = object ? object->GetUserUnit() : 1.0f;
    // In single precision and in this order: the unit in points, then the
    // points at 96 dots per inch.
    float scale = userUnit * 0.013889f;
    scale = scale * 96;
    outputScaleX_ = scale;
    outputScaleY_ = scale;
}

void BaseConverter::ProcessPage(const std::shared_ptr<Core::Page>& page, uint32_t index,
    const ProgressFunction& progress)
{
    PageContext context;
    context.pageIndex = index;
    context.page = page;
    context.sequence = std::make_shared<Core::PageElementSequence>();
    CopyPageContent(page, context.sequence);
    if (OpensTextForms()) {
        const std::shared_ptr<Core::OCProperties> layers = document_ ? document_->GetOCProperties() : nullptr;
        // Keeps the page's content locked for reading while the forms in the copy are expanded.
        Core::SequenceReadLock content(page);
        ExpandTextForms(*context.sequence, layers ? layers->GetDefaultConfig() : nullptr);
    }

    std::shared_ptr<BaseCellTextParamAnalyser> analyser;
    CreateCellTextParamAnalyser(analyser);
    // The analyser may stay null; the prepass is called either way.
    if (analyser) {
        const Core::PDFPage* object = page->GetPageObject();
        analyser->SetPageRotation(object ? object->GetRotate() : 0);
    }

    // Handed to the prepass and kept until the export is over, then released ahead of the copied
    // content.
    std::vector<std::shared_ptr<Core::PageElement>> detachedParts;
    TablePrepass(context, detachedParts, analyser, IsGroupingEnabled(), IsOutlineConversionEnabled(), progress);

    // A named variable because the progress function takes a reference.
    float done = 100;
    SetExtractionProgress(done);
    if (!IsCancelled())
        ExportPage(context);
    detachedParts.clear();
    context.sequence.reset();
}

// Serves only to compare two states in ReportStage and is not the percentage shown. The pages done
// are the same on both sides, so they cancel out and the difference is in percent of the whole
// run.
float BaseConverter::ThrottleValue(float loaded, float extracted, float exported) const
{
    if (pageCount_ == 0)
        return static_cast<float>(pagesDone_);
    const float page = kLoadedWeight * loaded + kExtractedWeight * extracted + kExportedWeight * exported;
    return static_cast<float>(pagesDone_) + 100.0f * page / static_cast<float>(pageCount_);
}

// Tries the new fraction and keeps it only if it moves the total by at least one percent or the
// value reaches 100. Otherwise the old one is restored, so small steps add up against the last one
// reported. With 10 pages the extraction is worth 3 percent and must advance by about a third;
// with 100 pages a whole export is worth half a percent and shows only through NextPage.
void BaseConverter::ReportStage(float& stage, float candidate)
{
    const float before = ThrottleValue(loadedFraction_, extractedFraction_, exportedFraction_);
    const float kept = stage;
    stage = candidate;
    const float after = ThrottleValue(loadedFraction_, extractedFraction_, exportedFraction_);
    if (std::fabs(after - before) >= 1.0f || after == 100.0f) {
        progress_->SetPercent(GetProgress());
        return;
    }
    stage = kept;
}

void BaseConverter::SetExtractionProgress(float& percent)
{
    ReportStage(extractedFraction_, percent / 100.0f);
}

void BaseConverter::SetExportProgress(float fraction)
{
    ReportStage(exportedFraction_, fraction);
}

// Counts the page and clears its stages together, then reports without the one-percent threshold.
void BaseConverter::NextPage(uint32_t next)
{
    ++pagesDone_;
    currentPage_ = next;
    loadedFraction_ = 0;
    extractedFraction_ = 0;
    exportedFraction_ = 0;
    progress_->SetPercent(GetProgress());
}

// With 4 pages, one done and the next just loaded, this gives (0.2 + 1) * 100 / 4 = 30. Fractions
// are cut off, and an empty range gives 0 rather than a division by zero.
int32_t BaseConverter::GetProgress()
{
    if (pageCount_ == 0)
        return 0;
    const float page =
        kLoadedWeight * loadedFraction_ + kExtractedWeight * extractedFraction_ + kExportedWeight * exportedFraction_;
    return static_cast<int32_t>((page + static_cast<float>(pagesDone_)) * 100.0f / static_cast<float>(pageCount_));
}

// Names the page by its label in the document, then by its place in the converted range: a run
// starting at the fourth page of an unlabelled document, with 8 pages to do, begins with "4" (Page
// 1 of 8) and a trailing space.
void BaseConverter::GetPageCaption(std::u16string& caption)
{
    std::u16string label;
    if (document_) {
        const std::shared_ptr<Core::PDFPageLabels> labels = document_->GetPageLabels();
        if (labels)
            label = labels->GetLabel(static_cast<int32_t>(currentPage_ + 1));
    }
    // Falls back to the page number counted from 1, widened first so that adding 1 cannot wrap.
    if (label.empty())
        label = Decimal(uint64_t{currentPage_} + 1);
    caption = u"\"" + label + u"\" (" + u"Page" + u" " + Decimal(uint64_t{pagesDone_} + 1) + u" " + u"of" + u" "
        + Decimal(pageCount_) + u") ";
}

bool BaseConverter::IsFinished()
{
    return finished_;
}

} // namespace Converter
