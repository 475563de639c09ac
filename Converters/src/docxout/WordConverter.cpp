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
      outputPath_(Text(parameters.outputPath)),
      inputPath_(Text(parameters.inputPath)),
      useWord_(parameters.saveThroughOffice != 0),
      directDocx_(parameters.saveThroughOffice == 0),
      workingFolder_(Text(parameters.temporaryFolder)),
      word_(std::make_shared<WordApplication>(parameters.saveThroughOffice != 0, parameters.officeDialog,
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
    if (!word_->Initialize()) {
        useWord_ = false;
        directDocx_ = true;
    }
    split_ = std::make_shared<SplitFileManager>(&locker_, word_.get());
    const int wordVersion = useWord_ ? word_->GetWordVersion() : 12;
    // Set here, not at construction: Prepare runs under the page loop's
    // process-wide lock, so a conversion started on another thread cannot
    // move this one's working files into its own folder.
    SetWorkingFolder(workingFolder_);
    fontRepository_ = CreateFontRepository();
    textExtractor_ = std::make_shared<TextExtractor>(fontRepository_, kUnitScale);
    chain_ =
        std::make_shared<Preprocessing::Extractor>(kUnitScale, std::make_shared<::Converter::PageElementExtractor>(),
            textExtractor_, inputPath_, std::make_shared<::Converter::RasterImageExtractor>(GetDocument(), kUnitScale));
    const std::u16string folder = GetWorkingFolder() + u"/" + ToUtf16(Common::GenerateUuidString());
    package_ = std::make_shared<OpenXMLDocument>(folder);
    stream_ = std::make_shared<MainStream>(useWord_, wordVersion, package_.get());
    context_ = std::make_shared<GlobalContext>();
    context_->package = package_.get();
    context_->stream = stream_.get();
    context_->locker = &locker_;
    context_->fontRepository = fontRepository_.get();
    textMeter_ = std::make_shared<InstalledTextMeter>();
    context_->textMeter = textMeter_.get();
    context_->useWord = useWord_;
    context_->docx = directDocx_;
    context_->wordVersion = wordVersion;
    return true;
}

void Converter::OpenBody()
{
    if (bodyOpen_)
        return;
    stream_->Open(locker_);
    bodyOpen_ = true;
    // Every body is a document of its own: its first WordArt brings the
    // shape type along.
    context_->wordArtPending = true;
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
        context_->scale = unit * PageScale(unitCrop);
        const Core::PDFPage* object = page.page->GetPageObject();
        const int rotation = object ? object->GetRotate() : 0;
        const Math::Matrix matrix = chain_->PageMatrix(rotation, crop, context_->scale);
        objects = chain_->Extract(page, matrix, &locker_);
        JoinStackedText(objects);
        const float step = objects.empty() ? 0 : 1.0f / static_cast<float>(objects.size());
        if (!Cancelled()) {
            const Math::Point a = matrix.Transform(Math::Point(crop.x1, crop.y2));
            const Math::Point b = matrix.Transform(Math::Point(crop.x2, crop.y1));
            Math::Rectangle pageRect(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y));
            pageRect.flag1 = true;
            pageRect.flag2 = true;
            auto table = std::make_unique<WordMainContentTable>([this] { return Cancelled(); },
                [this](float value) { SetExportProgress(value); }, context_, &position, step);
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
                    pagesInChunk_ = 0;
                    kind = kFirstPage;
                }
                OpenBody();
                if (pagesInChunk_ == pages - 1)
                    kind = kLastPage;
                if (pages == 1)
                    kind = kOnlyPage;
                written = true;
                // A DOCX body holds the block in a paragraph of its own,
                // which would push the page's flow down by a line: a page
                // without floating objects has none.
                const bool pictures = !backList.empty() || !frontList.empty() || !directDocx_;
                if (pictures)
                    stream_->BeginPicture();
                WordExporter exporter(context_, -1);
                for (ExtractedObjectList* list : {&backList, &frontList}) {
                    for (size_t i = 0; i < list->size() && !Cancelled(); ++i) {
                        WriteFloatingObject(*(*list)[i], exporter);
                        position += step;
                        SetExportProgress(position);
                    }
                }
                if (pictures)
                    stream_->EndPicture();
                table->WritePage(std::fabs(pageRect.x2 - pageRect.x1), std::fabs(pageRect.y1 - pageRect.y2), kind);
                Flush(kind);
                ++pagesInChunk_;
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
    return useWord_ && !directDocx_ && context_ && context_->wordVersion >= 12;
}

void Converter::MergeBody()
{
    if (!bodyOpen_)
        return;
    FinishBody();
    // The page file goes whether Word took it or not: no working file is
    // left behind when a page is left out.
    struct DiscardBody {
        Converter& driver;
        ~DiscardBody()
        {
            driver.stream_->Discard(driver.locker_);
            driver.bodyOpen_ = false;
            driver.bodyFinished_ = false;
            driver.context_->wordArtPending = true;
        }
    } discard{*this};
    split_->MergePart(stream_->Path());
}

void Converter::WriteFloatingObject(::Converter::ExtractedObject& object, WordExporter& exporter)
{
    Common::Utf16Stream& body = stream_->Stream();
    const uint64_t before = body.Tell();
    stream_->BeginPictureObject();
    const uint64_t opened = body.Tell();
    object.Accept(exporter);
    // An object that wrote nothing (a table too wide for Word, a picture
    // that could not be copied) leaves no empty run behind.
    if (body.Tell() == opened) {
        body.RewindTo(before);
        return;
    }
    stream_->EndPictureObject();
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
    if (pagesInChunk_ == 0 && kind == 0)
        return 1;
    if (kind != kLastPage && kind != kOnlyPage && !Cancelled())
        return 1;
    FinishBody();
    return 1;
}

void Converter::FinishBody()
{
    if (!bodyOpen_ || bodyFinished_)
        return;
    bodyFinished_ = true;
    // 1: the single WordprocessingML file that a Word before 12 converts;
    // without Word the body is the package's document part and Finish has
    // written the other parts.
    if (stream_->Finish() == 1 && !word_->OpenDocument(stream_->Path()))
        throw CriticalDocumentException();
}

void Converter::WriteEmptyDocument()
{
    OpenBody();
    WordMainContentTable table([] { return false; }, [](float) {}, context_, nullptr, 0);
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
    if (!useWord_ || directDocx_)
        return package_->Save(path);
    if (context_->wordVersion < 12 || mergedSaved_)
        return word_->SaveAs(path);
    // The merged document becomes the current one: a second attempt saves
    // that again.
    mergedSaved_ = true;
    return split_->SaveMerged(path);
}

void Converter::ReleaseWord(bool afterError)
{
    if (!useWord_)
        return;
    word_->CloseCurrentDocument();
    if (!afterError)
        word_->CloseMergedDocument();
    word_->CloseBlankDocument();
    word_->CloseBlankDocument();
    word_->QuitIfIdle();
}

void Converter::Finish()
{
    try {
        if (GetStoredResult() != 0)
            throw CriticalDocumentException();
        bool save = true;
        if (Cancelled()) {
            const PartialSaveCallback confirm = GetPartialSaveCallback();
            save = pagesInChunk_ != 0 && (confirm == nullptr || confirm(GetPartialSaveValue()) != 0);
        }
        if (save) {
            // Pages the loop skipped, or a cancel during extraction, leave the
            // body open: it is completed before the save. A range without any
            // page written still gives a document of one empty page.
            if (!bodyOpen_ && !(SplitMode() && word_->HasMergedDocument()))
                WriteEmptyDocument();
            if (SplitMode())
                MergeBody();
            else
                FinishBody();
            bool saved = false;
            for (int attempt = 0; attempt < kSaveAttempts && !saved; ++attempt)
                saved = SaveOutput(outputPath_);
            if (!saved) {
                RemoveFile(outputPath_);
                RecordDocumentError();
            } else if (pagesInChunk_ > 0 && Cancelled()) {
                SetPartialResultSaved(true);
            }
            pagesInChunk_ = 0;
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
    if (stream_ && bodyOpen_)
        stream_->Discard(locker_);
    // The office of the conversion ends with its last reference.
    word_.reset();
}

void Converter::CreateCellTextParamAnalyser(std::shared_ptr<BaseCellTextParamAnalyser>& analyser)
{
    analyser = std::make_shared<CellTextParamAnalyser>();
}

} // namespace Converter::WordConverter
