#include "docxout/WordConverter.h"

#include "converter/CellTextParamAnalyser.h"
#include "converter/ConvDocument.h"
#include "converter/FontRepository.h"
#include "converter/PathFunctions.h"
#include "docx/GlobalContext.h"
#include "docx/MainStream.h"
#include "docx/OpenXMLDocument.h"
#include "docx/WordApplication.h"
#include "docx/WordErrors.h"
#include "docx/WordExporter.h"
#include "docx/WordMainContentTable.h"
#include "docxout/ExtractorChain.h"
#include "docxout/TextExtractor.h"
#include "docxout/WordPageElementExtractor.h"
#include "word/FontMetricsCorrector.h"
#include "word/MainContentLayout.h"

#include "pages/PDFPage.h"
#include "pages/Page.h"

#include <charsetkit/Paths.h>
#include <platform/IgnoreError.h>

#include <cmath>
#include <filesystem>

namespace Converter::WordConverter {

namespace {

// One point in centimetres.
constexpr float kUnitScale = 0.0352777f;
// The largest page side Word accepts, in points (55.87 cm).
constexpr float kLargestWordPage = 1583.7166f;
// An output path that cannot be written is not tried forever.
constexpr int kSaveAttempts = 3;

std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

std::u16string ToUtf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

Math::Rectangle CropBoxOf(const Core::Page& page)
{
    const Core::PDFPage* object = page.GetPageObject();
    return object ? object->GetCropBox() : Math::Rectangle(0, 0, 612, 792);
}

void RemoveFile(const std::u16string& path)
{
    std::error_code error;
    std::filesystem::remove(charsetkit::NativePath(path), error);
    if (error)
        platform::IgnoreError("a partial output that cannot be removed stays for the user to see");
}

} // namespace

float PageScale(const Math::Rectangle& cropBox)
{
    const float width = cropBox.x2 - cropBox.x1;
    const float height = cropBox.y2 - cropBox.y1;
    const float longer = std::fabs(width) > std::fabs(height) ? width : height;
    if (longer == 0)
        return 1;
    return std::min(1.0f, kLargestWordPage / std::fabs(longer));
}

Converter::Converter(const ConvertParameters& parameters)
    : ::Converter::BaseConverter(parameters),
      m_outputPath(Text(parameters.outputPath)),
      m_inputPath(Text(parameters.inputPath)),
      m_useWord(parameters.saveThroughOffice != 0),
      m_directDocx(parameters.saveThroughOffice == 0),
      m_workingFolder(Text(parameters.temporaryFolder)),
      m_word(std::make_shared<WordApplication>(parameters.saveThroughOffice != 0, parameters.officeDialog,
          parameters.callerValue, Text(parameters.applicationFolder)))
{
}

Converter::~Converter() = default;

bool Converter::Cancelled() const
{
    return GetProgressMonitor()->IsCancelled();
}

bool Converter::Prepare()
{
    // Word (a private headless LibreOffice here) is started once for the
    // whole conversion; without it the DOCX package is written directly.
    if (!m_word->Initialize()) {
        m_useWord = false;
        m_directDocx = true;
    }
    m_split = std::make_shared<SplitFileManager>(&m_locker, m_word.get());
    const int wordVersion = m_useWord ? m_word->GetWordVersion() : 12;
    // Set here, not at construction: Prepare runs under the page loop's
    // process-wide lock, so a conversion started on another thread cannot
    // move this one's working files into its own folder.
    SetWorkingFolder(m_workingFolder);
    m_fontRepository = CreateFontRepository();
    m_textExtractor = std::make_shared<TextExtractor>(m_fontRepository, kUnitScale);
    m_chain = std::make_shared<Preprocessing::Extractor>(kUnitScale,
        std::make_shared<::Converter::PageElementExtractor>(), m_textExtractor, m_inputPath,
        std::make_shared<::Converter::RasterImageExtractor>(GetDocument(), kUnitScale));
    const std::u16string folder = GetWorkingFolder() + u"/" + ToUtf16(Common::GenerateUuidString());
    m_package = std::make_shared<OpenXMLDocument>(folder);
    m_stream = std::make_shared<MainStream>(m_useWord, wordVersion, m_package.get());
    m_context = std::make_shared<GlobalContext>();
    m_context->package = m_package.get();
    m_context->stream = m_stream.get();
    m_context->locker = &m_locker;
    m_context->fontRepository = m_fontRepository.get();
    m_textMeter = std::make_shared<InstalledTextMeter>();
    m_context->textMeter = m_textMeter.get();
    m_context->useWord = m_useWord;
    m_context->docx = m_directDocx;
    m_context->wordVersion = wordVersion;
    return true;
}

void Converter::OpenBody()
{
    if (m_bodyOpen)
        return;
    m_stream->Open(m_locker);
    m_bodyOpen = true;
    // Every body is a document of its own: its first WordArt brings the
    // shape type along.
    m_context->wordArtPending = true;
}

void Converter::ExportPage(PageContext& page)
{
    bool written = false;
    try {
        ExtractedObjectList objects;
        ExtractedObjectList backList;
        ExtractedObjectList frontList;
        float position = 0;
        const Math::Rectangle crop = CropBoxOf(*page.page);
        // The page's output scale against that of a page of UserUnit 1: a
        // page whose unit is two points is written twice as large, within
        // the largest page Word takes.
        const float unit = GetPageOutputScaleX() / kDefaultOutputScale;
        const Math::Rectangle unitCrop(crop.x1 * unit, crop.y1 * unit, crop.x2 * unit, crop.y2 * unit);
        m_context->scale = unit * PageScale(unitCrop);
        const Core::PDFPage* object = page.page->GetPageObject();
        const int rotation = object ? object->GetRotate() : 0;
        const Math::Matrix matrix = m_chain->PageMatrix(rotation, crop, m_context->scale);
        objects = m_chain->Extract(page, matrix, &m_locker);
        JoinStackedText(objects);
        const float step = objects.empty() ? 0 : 1.0f / static_cast<float>(objects.size());
        if (!Cancelled()) {
            const Math::Point a = matrix.Transform(Math::Point(crop.x1, crop.y2));
            const Math::Point b = matrix.Transform(Math::Point(crop.x2, crop.y1));
            Math::Rectangle pageRect(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y));
            pageRect.flag1 = true;
            pageRect.flag2 = true;
            auto table = std::make_unique<WordMainContentTable>([this] { return Cancelled(); },
                [this](float value) { SetExportProgress(value); }, m_context, &position, step);
            LayoutRequest request;
            request.table = table.get();
            request.objects = &objects;
            request.backList = &backList;
            request.frontList = &frontList;
            request.pageRect = pageRect;
            LayOutMainContent(request);
            if (!Cancelled()) {
                const int pages = static_cast<int>(GetLastPage() - GetFirstPage() + 1);
                int kind = kMiddlePage;
                if (page.pageIndex == GetFirstPage()) {
                    m_pagesInChunk = 0;
                    kind = kFirstPage;
                }
                OpenBody();
                if (m_pagesInChunk == pages - 1)
                    kind = kLastPage;
                if (pages == 1)
                    kind = kOnlyPage;
                written = true;
                // A DOCX body holds the block in a paragraph of its own,
                // which would push the page's flow down by a line: a page
                // without floating objects has none.
                const bool pictures = !backList.empty() || !frontList.empty() || !m_directDocx;
                if (pictures)
                    m_stream->BeginPicture();
                WordExporter exporter(m_context, -1);
                for (ExtractedObjectList* list : {&backList, &frontList}) {
                    for (size_t i = 0; i < list->size() && !Cancelled(); ++i) {
                        WriteFloatingObject(*(*list)[i], exporter);
                        position += step;
                        SetExportProgress(position);
                    }
                }
                if (pictures)
                    m_stream->EndPicture();
                table->WritePage(std::fabs(pageRect.x2 - pageRect.x1), std::fabs(pageRect.y1 - pageRect.y2), kind);
                Flush(kind);
                ++m_pagesInChunk;
            }
        }
        if (Cancelled() && !written)
            Flush(0);
        SetExportProgress(1);
    } catch (const CriticalPageException&) {
        platform::IgnoreError("a page that cannot be written is left out and the conversion goes on");
        SetExportProgress(1);
    } catch (const CriticalDocumentException&) {
        RecordDocumentError();
    }
}

bool Converter::SplitMode() const
{
    return m_useWord && !m_directDocx && m_context && m_context->wordVersion >= 12;
}

void Converter::MergeBody()
{
    if (!m_bodyOpen)
        return;
    FinishBody();
    // The page file goes whether Word took it or not: no working file is
    // left behind when a page is left out.
    struct DiscardBody {
        Converter& driver;
        ~DiscardBody()
        {
            driver.m_stream->Discard(driver.m_locker);
            driver.m_bodyOpen = false;
            driver.m_bodyFinished = false;
            driver.m_context->wordArtPending = true;
        }
    } discard{*this};
    m_split->MergePart(m_stream->Path());
}

void Converter::WriteFloatingObject(::Converter::ExtractedObject& object, WordExporter& exporter)
{
    Common::Utf16Stream& body = m_stream->Stream();
    const uint64_t before = body.Tell();
    m_stream->BeginPictureObject();
    const uint64_t opened = body.Tell();
    object.Accept(exporter);
    // An object that wrote nothing (a table too wide for Word, a picture
    // that could not be copied) leaves no empty run behind.
    if (body.Tell() == opened) {
        body.RewindTo(before);
        return;
    }
    m_stream->EndPictureObject();
}

int Converter::Flush(int kind)
{
    if (kind == 1)
        return 1;
    if (SplitMode()) {
        if (kind != 0)
            MergeBody();
        return 1;
    }
    if (m_pagesInChunk == 0 && kind == 0)
        return 1;
    if (kind != kLastPage && kind != kOnlyPage && !Cancelled())
        return 1;
    FinishBody();
    return 1;
}

void Converter::FinishBody()
{
    if (!m_bodyOpen || m_bodyFinished)
        return;
    m_bodyFinished = true;
    // 1: the single WordprocessingML file that a Word before 12 converts;
    // without Word the body is the package's document part and Finish has
    // written the other parts.
    if (m_stream->Finish() == 1 && !m_word->OpenDocument(m_stream->Path()))
        throw CriticalDocumentException();
}

void Converter::WriteEmptyDocument()
{
    OpenBody();
    WordMainContentTable table([] { return false; }, [](float) {}, m_context, nullptr, 0);
    table.WritePage(21.59f, 27.94f, kOnlyPage);
}

void Converter::RecordDocumentError()
{
    // A result stored earlier stays.
    if (GetStoredResult() == 0)
        StoreResult(kConvertCriticalDocumentError);
}

bool Converter::SaveOutput(const std::u16string& path)
{
    if (!m_useWord || m_directDocx)
        return m_package->Save(path);
    if (m_context->wordVersion < 12 || m_mergedSaved)
        return m_word->SaveAs(path);
    // The merged document becomes the current one: a second attempt saves
    // that again.
    m_mergedSaved = true;
    return m_split->SaveMerged(path);
}

void Converter::ReleaseWord(bool afterError)
{
    if (!m_useWord)
        return;
    m_word->CloseCurrentDocument();
    if (!afterError)
        m_word->CloseMergedDocument();
    m_word->CloseBlankDocument();
    m_word->CloseBlankDocument();
    m_word->QuitIfIdle();
}

void Converter::Finish()
{
    try {
        if (GetStoredResult() != 0)
            throw CriticalDocumentException();
        bool save = true;
        if (Cancelled()) {
            const PartialSaveCallback confirm = GetPartialSaveCallback();
            save = m_pagesInChunk != 0 && (confirm == nullptr || confirm(GetPartialSaveValue()) != 0);
        }
        if (save) {
            // Pages the loop skipped, or a cancel during extraction, leave the
            // body open: it is completed before the save. A range without any
            // page written still gives a document of one empty page.
            if (!m_bodyOpen && !(SplitMode() && m_word->HasMergedDocument()))
                WriteEmptyDocument();
            if (SplitMode())
                MergeBody();
            else
                FinishBody();
            bool saved = false;
            for (int attempt = 0; attempt < kSaveAttempts && !saved; ++attempt)
                saved = SaveOutput(m_outputPath);
            if (!saved) {
                RemoveFile(m_outputPath);
                RecordDocumentError();
            } else if (m_pagesInChunk > 0 && Cancelled()) {
                SetPartialResultSaved(true);
            }
            m_pagesInChunk = 0;
        }
        ReleaseWord(false);
    } catch (const CriticalPageException&) {
        // The last page could not be merged: nothing complete can be saved.
        ReleaseWord(true);
        RecordDocumentError();
    } catch (const CriticalDocumentException&) {
        ReleaseWord(true);
        RecordDocumentError();
    }
    if (m_stream && m_bodyOpen)
        m_stream->Discard(m_locker);
    // The office of the conversion ends with its last reference.
    m_word.reset();
}

void Converter::CreateCellTextParamAnalyser(std::shared_ptr<BaseCellTextParamAnalyser>& analyser)
{
    analyser = std::make_shared<CellTextParamAnalyser>();
}

} // namespace Converter::WordConverter
