// The "XlsxoutConverter" service as other modules see it: failing codes of
// both entries come back as the thread's last error, named after the
// interface and the entry.
#include "XlsxoutConverter/XlsxoutConverter.h"

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <service-common/ServiceObject.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>
#include <cstdio>

namespace {

namespace fs = std::filesystem;

std::u16string Utf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// A one-page document with the given content stream and Helvetica as /F1.
std::string OnePagePdf(const std::string& content = {})
{
    std::string pdf = "%PDF-1.4\n";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::vector<size_t> offsets;
    for (size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string BlankPagePdf()
{
    return OnePagePdf();
}

// A page with a line of text: one free-text worksheet.
std::string TextPagePdf()
{
    return OnePagePdf("BT /F1 12 Tf 72 700 Td (Some words on the page) Tj ET");
}

// Answers "cancelled" from its `from`-th question on (1-based; 0: never)
// and counts the questions.
struct CancelScript {
    int from = 0;
    int asked = 0;
};

uint8_t SL_STDCALL CancelFromScript(void* context)
{
    auto* script = static_cast<CancelScript*>(context);
    ++script->asked;
    return script->from > 0 && script->asked >= script->from ? 1 : 0;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class XlsxoutModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("xlsxout-module-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "temp");
        ServiceProviderSetModulesRootDirectory(Utf16(ZURA_MODULES_DIR).c_str(), 0, 0, 0);
        int32_t atom = -1;
        ASSERT_EQ(SLGetAtomFromString(Xlsxout::kServiceName, &atom), 0);
        uint32_t systemError = 0;
        ASSERT_EQ(ServiceProviderGetServiceObject(atom, &object_, &systemError), 0);
        ASSERT_NE(object_, nullptr);
    }
    void TearDown() override
    {
        if (object_)
            object_->Release(object_);
        fs::remove_all(folder_);
    }

    int32_t Convert(const std::string& input, CancelScript* cancel = nullptr, const fs::path& temporary = {})
    {
        const std::u16string in = Utf16(input), out = Utf16((folder_ / "out.xml").string()),
                             temp = Utf16((temporary.empty() ? folder_ / "temp" : temporary).string()),
                             application = Utf16(ZURA_BINARY_DIR);
        Converter::ProgressCallbacks callbacks{};
        callbacks.IsCancelled = CancelFromScript;
        Xlsxout::ConvertBlock block{};
        if (cancel) {
            block.progress = &callbacks;
            block.progressContext = cancel;
        }
        block.inputPath = in.c_str();
        block.firstPage = 0;
        block.lastPage = 0;
        block.applicationDataFolder = temp.c_str();
        block.temporaryFolder = temp.c_str();
        block.applicationFolder = application.c_str();
        block.outputPath = out.c_str();
        auto convert =
            reinterpret_cast<XlsxoutApi::ConvertFn>(reinterpret_cast<void* const*>(object_ + 1)[XlsxoutApi::kConvert]);
        return convert(object_, block);
    }

    int32_t ShowResult(const char16_t* path)
    {
        auto show = reinterpret_cast<XlsxoutApi::ShowResultFn>(reinterpret_cast<void* const*>(object_
            + 1)[XlsxoutApi::kShowResult]);
        return show(object_, path);
    }

    fs::path folder_;
    ServiceObject* object_ = nullptr;
};

TEST_F(XlsxoutModule, FailingCodesBecomeTheLastErrorOfTheEntry)
{
    const std::string blank = (folder_ / "blank.pdf").string();
    const std::string noise = (folder_ / "noise.pdf").string();
    std::ofstream(blank, std::ios::binary) << BlankPagePdf();
    std::ofstream(noise, std::ios::binary) << "not a document at all";

    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t code;
        const char* method;
    };
    const Case cases[] = {
        {"missing input", [&] { return Convert((folder_ / "missing.pdf").string()); }, 0x70002, "Convert"},
        {"not a PDF", [&] { return Convert(noise); }, 0x70002, "Convert"},
        {"a page without text", [&] { return Convert(blank); }, 0x70009, "Convert"},
        {"show-result without a path", [&] { return ShowResult(u""); }, 0x70007, "ShowResult"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.code);
        ServiceObjectErrorInfo info{};
        const ServiceObjectException* record = nullptr;
        ASSERT_EQ(object_->GetLastError(object_, &info, &record), 0);
        EXPECT_EQ(info.code, c.code);
        ASSERT_NE(info.function, nullptr);
        const std::string function = info.function;
        EXPECT_NE(function.find("XlsxoutConverter"), std::string::npos) << function;
        EXPECT_NE(function.find(c.method), std::string::npos) << function;
    }
    EXPECT_FALSE(fs::exists(folder_ / "out.xml"));
}

// A cancel that comes at any moment of the run ends in the code that says
// what happened to the output: 0x70005 exactly when the workbook was saved
// (also when the cancel comes while or after it is written), 0x70006 with
// the previous output untouched. The workbook replaces the previous output
// through a file beside it: nothing else is left in its folder.
TEST_F(XlsxoutModule, CancelAtEveryQuestionTellsWhetherTheWorkbookWasSaved)
{
    const std::string text = (folder_ / "text.pdf").string();
    std::ofstream(text, std::ios::binary) << TextPagePdf();
    CancelScript never;
    ASSERT_EQ(Convert(text, &never), 0);
    const std::string workbook = ReadAll(folder_ / "out.xml");
    ASSERT_GT(never.asked, 2);
    for (int from = 1; from <= never.asked + 1; ++from) {
        SCOPED_TRACE("cancelled from question " + std::to_string(from));
        std::ofstream(folder_ / "out.xml", std::ios::binary | std::ios::trunc) << "previous";
        CancelScript cancel{from, 0};
        const int32_t code = Convert(text, &cancel);
        const std::string output = ReadAll(folder_ / "out.xml");
        if (from > never.asked) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(output, workbook);
        } else if (output == workbook) {
            EXPECT_EQ(code, 0x70005);
        } else {
            EXPECT_EQ(output, "previous");
            EXPECT_TRUE(code == 0x70006 || code == 0x70009) << std::hex << code;
        }
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_))
            ++entries;
        // text.pdf, out.xml and the temporary folder.
        EXPECT_EQ(entries, 3u);
        EXPECT_TRUE(fs::is_empty(folder_ / "temp"));
    }
}

// A temporary folder that is not there yet is made; one that cannot be
// made ends the run as "preparation failed", not as a damaged document.
TEST_F(XlsxoutModule, MissingTemporaryFolderIsMade)
{
    const std::string text = (folder_ / "text.pdf").string();
    std::ofstream(text, std::ios::binary) << TextPagePdf();
    EXPECT_EQ(Convert(text, nullptr, folder_ / "new" / "temp"), 0);
    EXPECT_TRUE(fs::is_directory(folder_ / "new" / "temp"));
    EXPECT_TRUE(fs::exists(folder_ / "out.xml"));
    fs::remove(folder_ / "out.xml");
    std::ofstream(folder_ / "plain-file") << "x";
    EXPECT_EQ(Convert(text, nullptr, folder_ / "plain-file" / "temp"), 0x70003);
    EXPECT_FALSE(fs::exists(folder_ / "out.xml"));
}

} // namespace
