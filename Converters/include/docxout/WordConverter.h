// Converter::WordConverter::Converter: one conversion of a PDF document
// into a Word document, on the page loop of the framework. Prepare makes
// the analysis tools and the writers once, ExportPage writes one analysed
// page (its floating objects, then its main flow as sections), Finish saves
// the document or drops it.
#pragma once

#include "converter/BaseConverter.h"
#include "docx/FileLocker.h"

#include "base/Rectangle.h"

#include <memory>
#include <string>

namespace Converter {
class ExtractedObject;
class FontRepository;
class InstalledTextMeter;
class TextExtractor;
namespace Preprocessing {
class Extractor;
} // namespace Preprocessing
} // namespace Converter

namespace Converter::WordConverter {

class MainStream;
class OpenXMLDocument;
class SplitFileManager;
class WordApplication;
class WordExporter;
struct GlobalContext;

// A page's scale: the largest Word page side (55.87 cm, in points) over the
// crop box's longer side, at most 1.
float PageScale(const Math::Rectangle& cropBox);

class Converter : public ::Converter::BaseConverter {
public:
    explicit Converter(const ConvertParameters& parameters);
    ~Converter() override;

    bool Prepare() override;
    void ExportPage(PageContext& context) override;
    void Finish() override;
    void CreateCellTextParamAnalyser(std::shared_ptr<BaseCellTextParamAnalyser>& analyser) override;
    bool IsGroupingEnabled() override { return true; }
    bool IsOutlineConversionEnabled() override { return false; }
    // The text a form XObject draws becomes text of the document.
    bool OpensTextForms() override { return true; }

private:
    bool Cancelled() const;
    void OpenBody();
    // Finishes the body at the page that closes a chunk (or at a cancel).
    int Flush(int kind);
    // One floating object in its own run of the page's picture block.
    void WriteFloatingObject(::Converter::ExtractedObject& object, WordExporter& exporter);
    // Ends a body that is still open, so that what is saved is complete.
    void FinishBody();
    bool SaveOutput(const std::u16string& path);
    // One WordprocessingML file per page, merged by Word 12 or later.
    bool SplitMode() const;
    // Split mode: the page's body goes to Word and its file is dropped.
    void MergeBody();
    // Closes the conversion's documents in Word and quits it when idle.
    void ReleaseWord(bool afterError);
    void WriteEmptyDocument();
    // The conversion ends with nothing saved (0x70008).
    void RecordDocumentError();

    int pagesInChunk_ = 0;
    std::u16string outputPath_;
    std::u16string inputPath_;
    bool useWord_;
    bool directDocx_;
    std::u16string workingFolder_;
    bool bodyOpen_ = false;
    bool bodyFinished_ = false;
    bool mergedSaved_ = false;
    Common::FileLocker locker_;
    std::shared_ptr<WordApplication> word_;
    std::shared_ptr<SplitFileManager> split_;
    std::shared_ptr<FontRepository> fontRepository_;
    std::shared_ptr<InstalledTextMeter> textMeter_;
    std::shared_ptr<TextExtractor> textExtractor_;
    std::shared_ptr<Preprocessing::Extractor> chain_;
    std::shared_ptr<OpenXMLDocument> package_;
    std::shared_ptr<MainStream> stream_;
    std::shared_ptr<GlobalContext> context_;
};

} // namespace Converter::WordConverter
