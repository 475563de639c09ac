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
constexpr float kExportedWeight = 0.5f;
// The host shows the last percentage for a moment before the end is told.
constexpr std::chrono::milliseconds kFinalPause(333);

// Conversions of one process take turns: each resets the core's
// process-wide folders and font catalogue before it opens its input.
std::mutex& RunLock()
{
    static std::mutex lock;
    return lock;
}

std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// The fonts the page's own content named. They are kept across the page's
// unload until the next page has loaded, so that the fonts consecutive pages
// share are read once; the page itself is let go.
std::vector<std::shared_ptr<Core::Resource>> PageFonts(const Core::Page& page)
{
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

BaseConverter::BaseConverter(const ConvertParameters& parameters)
    : m_progress(std::make_shared<SL::ProgressMonitor>(parameters.progress, parameters.progressContext)),
      m_firstPage(parameters.firstPage),
      m_lastPage(parameters.lastPage),
      m_partialSaveValue(parameters.callerValue),
      m_pageCount(parameters.lastPage - parameters.firstPage + 1),
      m_currentPage(parameters.firstPage),
      m_password(Text(parameters.password)),
      m_partialSave(parameters.partialSave),
      m_inputPath(Text(parameters.inputPath)),
      m_applicationDataFolder(Text(parameters.applicationDataFolder)),
      m_temporaryFolder(Text(parameters.temporaryFolder)),
      m_applicationFolder(Text(parameters.applicationFolder))
{
}

BaseConverter::~BaseConverter() = default;

void BaseConverter::LoadDocument(const std::u16string& path)
{
    m_opened = false;
    m_openFailure.clear();
    try {
        m_document = std::make_shared<ConvDocument>(m_password);
    } catch (const std::exception& e) {
        m_openFailure = e.what();
        return;
    }
    try {
        if (!m_document->Load(path, {}, nullptr)) {
            m_openFailure = "the password does not open the document";
            return;
        }
        if (m_document->GetPageCount() <= 0) {
            m_openFailure = "Document without pages.";
            return;
        }
        m_opened = true;
    } catch (const std::exception& e) {
        m_openFailure = e.what();
    }
}

void BaseConverter::ClampRange(int32_t documentPages)
{
    const uint32_t pages = static_cast<uint32_t>(std::max(documentPages, 0));
    if (pages == 0 || m_firstPage >= pages || m_firstPage > m_lastPage) {
        m_pageCount = 0;
        return;
    }
    m_lastPage = std::min(m_lastPage, pages - 1);
    m_pageCount = m_lastPage - m_firstPage + 1;
}

bool BaseConverter::MakeTemporaryFolder()
{
    m_setupFailure.clear();
    if (m_temporaryFolder.empty())
        return true;
    const std::filesystem::path folder(m_temporaryFolder);
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    // A folder the caller named but that is not there yet is made, for the
    // user alone: the working files of a conversion are the document's.
    if (std::filesystem::create_directories(folder, error) && !error) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        return true;
    }
    m_setupFailure = "the temporary folder " + folder.string() + " cannot be made"
        + (error ? ": " + error.message() : std::string(": a file of that name is in the way"));
    return false;
}

int32_t BaseConverter::Run()
{
    std::lock_guard<std::mutex> lock(RunLock());
    if (!MakeTemporaryFolder()) {
        m_finished = true;
        m_progress->End(kConvertPrepareFailed);
        return kConvertPrepareFailed;
    }
    InitCoreEnvironment(m_applicationDataFolder, m_temporaryFolder, m_applicationFolder);
    LoadDocument(m_inputPath);
    return RunLocked();
}

int32_t BaseConverter::RunLocked()
{
    if (!m_document)
        return kConvertNoDocument;
    // A document that did not open has nothing to convert: the run ends
    // before the driver prepares an output it could not fill.
    if (!m_opened) {
        m_finished = true;
        m_progress->End(kConvertNoDocument);
        return kConvertNoDocument;
    }
    ClampRange(m_document->GetPageCount());

    if (!Prepare()) {
        m_finished = true;
        m_progress->End(kConvertPrepareFailed);
        return kConvertPrepareFailed;
    }
    m_progress->Begin();
    m_progress->SetRange(0, 100);

    std::vector<std::shared_ptr<Core::Resource>> previousFonts;
    // The clamped range ends below the document's page count, so the index
    // cannot wrap.
    for (uint32_t i = m_firstPage; m_pageCount > 0 && i <= m_lastPage; ++i) {
        const std::shared_ptr<Core::Page> page = m_document->GetPage(static_cast<int32_t>(i));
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
            Core::SequenceReadLock content(page);
            withoutContent = content.Get() == nullptr;
        }
        m_loadedFraction = 1;
        if (IsCancelled())
            break;
        if (!withoutContent)
            ProcessPage(page, i, [this](float& percent) { SetExtractionProgress(percent); });
        if (IsCancelled())
            break;
        SetExportProgress(1);
        if (IsCancelled())
            break;
        previousFonts = PageFonts(*page);
        page->Unload();
        NextPage(i + 1);
        if (m_storedResult != 0)
            break;
    }

    Finish();
    m_finished = true;
    std::this_thread::sleep_for(kFinalPause);
    m_progress->End(kConvertOk);

    if (m_storedResult != 0)
        return m_storedResult;
    if (IsCancelled())
        return m_partialResultSaved ? kConvertCancelledPartialSaved : kConvertCancelledNothingSaved;
    return kConvertOk;
}

void BaseConverter::SetPageOutputScale(const Core::Page& page)
{
    const Core::PDFPage* object = page.GetPageObject();
    const float userUnit = object ? object->GetUserUnit() : 1.0f;
    // In single precision and in this order: the unit in points, then the
    // points at 96 dots per inch.
    float scale = userUnit * 0.013889f;
    scale = scale * 96;
    m_outputScaleX = scale;
    m_outputScaleY = scale;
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
        const std::shared_ptr<Core::OCProperties> layers = m_document ? m_document->GetOCProperties() : nullptr;
        Core::SequenceReadLock content(page);
        ExpandTextForms(*context.sequence, layers ? layers->GetDefaultConfig() : nullptr);
    }

    std::shared_ptr<BaseCellTextParamAnalyser> analyser;
    CreateCellTextParamAnalyser(analyser);
    if (analyser) {
        const Core::PDFPage* object = page->GetPageObject();
        analyser->SetPageRotation(object ? object->GetRotate() : 0);
    }

    std::vector<std::shared_ptr<Core::PageElement>> detachedParts;
    TablePrepass(context, detachedParts, analyser, IsGroupingEnabled(), IsOutlineConversionEnabled(), progress);

    float done = 100;
    SetExtractionProgress(done);
    if (!IsCancelled())
        ExportPage(context);
    detachedParts.clear();
    context.sequence.reset();
}

float BaseConverter::ThrottleValue(float loaded, float extracted, float exported) const
{
    if (m_pageCount == 0)
        return static_cast<float>(m_pagesDone);
    const float page = kLoadedWeight * loaded + kExtractedWeight * extracted + kExportedWeight * exported;
    return static_cast<float>(m_pagesDone) + 100.0f * page / static_cast<float>(m_pageCount);
}

void BaseConverter::ReportStage(float& stage, float candidate)
{
    const float before = ThrottleValue(m_loadedFraction, m_extractedFraction, m_exportedFraction);
    const float kept = stage;
    stage = candidate;
    const float after = ThrottleValue(m_loadedFraction, m_extractedFraction, m_exportedFraction);
    if (std::fabs(after - before) >= 1.0f || after == 100.0f) {
        m_progress->SetPercent(GetProgress());
        return;
    }
    stage = kept;
}

void BaseConverter::SetExtractionProgress(float& percent)
{
    ReportStage(m_extractedFraction, percent / 100.0f);
}

void BaseConverter::SetExportProgress(float fraction)
{
    ReportStage(m_exportedFraction, fraction);
}

void BaseConverter::NextPage(uint32_t next)
{
    ++m_pagesDone;
    m_currentPage = next;
    m_loadedFraction = 0;
    m_extractedFraction = 0;
    m_exportedFraction = 0;
    m_progress->SetPercent(GetProgress());
}

int32_t BaseConverter::GetProgress()
{
    if (m_pageCount == 0)
        return 0;
    const float page = kLoadedWeight * m_loadedFraction + kExtractedWeight * m_extractedFraction
        + kExportedWeight * m_exportedFraction;
    return static_cast<int32_t>((page + static_cast<float>(m_pagesDone)) * 100.0f / static_cast<float>(m_pageCount));
}

void BaseConverter::GetPageCaption(std::u16string& caption)
{
    std::u16string label;
    if (m_document) {
        const std::shared_ptr<Core::PDFPageLabels> labels = m_document->GetPageLabels();
        if (labels)
            label = labels->GetLabel(static_cast<int32_t>(m_currentPage + 1));
    }
    if (label.empty())
        label = Decimal(uint64_t{m_currentPage} + 1);
    caption = u"\"" + label + u"\" (" + u"Page" + u" " + Decimal(uint64_t{m_pagesDone} + 1) + u" " + u"of" + u" "
        + Decimal(m_pageCount) + u") ";
}

bool BaseConverter::IsFinished()
{
    return m_finished;
}

} // namespace Converter
