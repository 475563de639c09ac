// Small PDF files written by hand, a recorder of the progress callbacks and
// a driver that records what the page loop hands it.
#pragma once

#include "converter/BaseConverter.h"
#include "converter/CellTextParamAnalyser.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace converter_test {

struct PdfOptions {
    int pages = 1;
    // /PageLabels: roman for the first four pages, decimal after.
    bool labels = false;
};

// A PDF of `pages` pages of 200 x 200 points, each showing "Page N" in
// Helvetica, with a correct cross-reference table.
inline std::string MakePdf(const PdfOptions& options)
{
    std::vector<std::string> objects;
    std::string kids;
    const int first = 4;
    for (int i = 0; i < options.pages; ++i)
        kids += std::to_string(first + 2 * i) + " 0 R ";
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (options.labels)
        catalog += " /PageLabels << /Nums [0 << /S /r >> 4 << /S /D >>] >>";
    objects.push_back(catalog + " >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(options.pages) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < options.pages; ++i) {
        const std::string content = "BT /F1 12 Tf 20 100 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 3 0 R >> "
                          ">> /Contents "
            + std::to_string(first + 2 * i + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

// Writes the bytes to a file of the test's binary folder; returns its path.
inline std::string WriteTestFile(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = std::filesystem::path(ZURA_TEST_BINARY_DIR) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// What the progress table was told, one entry a call: "begin", "end N",
// "range A B", "percent P".
struct Recorder {
    std::vector<std::string> calls;
    std::vector<int> percents;
    // IsCancelled answers true once this many pages were exported (never
    // when negative).
    int cancelAfter = -1;
    const int* exported = nullptr;

    static void SL_STDCALL Begin(void* context) { Self(context).calls.push_back("begin"); }
    static void SL_STDCALL End(void* context, int32_t result)
    {
        Self(context).calls.push_back("end " + std::to_string(result));
    }
    static void SL_STDCALL SetRange(void* context, int32_t minimum, int32_t maximum)
    {
        Self(context).calls.push_back("range " + std::to_string(minimum) + " " + std::to_string(maximum));
    }
    static void SL_STDCALL SetPercent(void* context, int32_t percent)
    {
        Self(context).calls.push_back("percent");
        Self(context).percents.push_back(percent);
    }
    static uint8_t SL_STDCALL IsCancelled(void* context)
    {
        const Recorder& self = Self(context);
        return self.cancelAfter >= 0 && self.exported && *self.exported >= self.cancelAfter ? 1 : 0;
    }

    static Converter::ProgressCallbacks Table()
    {
        Converter::ProgressCallbacks table{};
        table.Begin = Begin;
        table.End = End;
        table.SetRange = SetRange;
        table.SetPercent = SetPercent;
        table.IsCancelled = IsCancelled;
        return table;
    }

private:
    static Recorder& Self(void* context) { return *static_cast<Recorder*>(context); }
};

// The parameter block over strings it owns.
struct Parameters {
    explicit Parameters(const std::string& path, uint32_t first = 0, uint32_t last = 0xFFFFFFFFu)
        : input(path.begin(), path.end())
    {
        block.inputPath = input.c_str();
        block.firstPage = first;
        block.lastPage = last;
        block.password = password.c_str();
        block.applicationDataFolder = temporary.c_str();
        block.temporaryFolder = temporary.c_str();
        block.applicationFolder = application.c_str();
    }
    void SetPassword(const std::u16string& text)
    {
        password = text;
        block.password = password.c_str();
    }
    void SetProgress(const Converter::ProgressCallbacks* table, void* context)
    {
        block.progress = table;
        block.progressContext = context;
    }

    std::u16string input;
    std::u16string password;
    std::u16string temporary = u"/tmp";
    std::u16string application = u"" ZURA_BINARY_DIR;
    Converter::ConvertParameters block;
};

// Records the pages exported (index and caption) and the calls of Prepare
// and Finish. No one watches its progress: it ends without the final pause
// unless told to keep it.
class RecordingDriver : public Converter::BaseConverter {
public:
    explicit RecordingDriver(const Converter::ConvertParameters& parameters) : BaseConverter(parameters)
    {
        SetFinalPause(std::chrono::milliseconds(0));
    }
    void KeepFinalPause() { SetFinalPause(kFinalPause); }

    bool Prepare() override
    {
        ++prepared;
        return prepareAnswer;
    }
    void ExportPage(Converter::PageContext& context) override
    {
        std::u16string caption;
        GetPageCaption(caption);
        pages.push_back(context.pageIndex);
        captions.push_back(caption);
        ++exported;
        if (storeOnPage >= 0 && exported == storeOnPage + 1)
            StoreResult(Converter::kConvertCriticalDocumentError);
    }
    void Finish() override
    {
        ++finished;
        SetPartialResultSaved(savePartial && exported > 0);
    }
    void CreateCellTextParamAnalyser(std::shared_ptr<Converter::BaseCellTextParamAnalyser>& analyser) override
    {
        analyser = std::make_shared<Converter::CellTextParamAnalyser>();
    }

    bool prepareAnswer = true;
    bool savePartial = false;
    // The export of this page (0-based count) stores a critical error.
    int storeOnPage = -1;
    int prepared = 0;
    int finished = 0;
    int exported = 0;
    std::vector<uint32_t> pages;
    std::vector<std::u16string> captions;
};

} // namespace converter_test
