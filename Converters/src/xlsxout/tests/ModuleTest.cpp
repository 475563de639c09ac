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

// A one-page document with an empty content stream.
std::string BlankPagePdf()
{
    std::string pdf = "%PDF-1.4\n";
    const char* objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length 0 >>\nstream\n\nendstream",
    };
    std::vector<size_t> offsets;
    for (size_t i = 0; i < 4; ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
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

    int32_t Convert(const std::string& input)
    {
        const std::u16string in = Utf16(input), out = Utf16((folder_ / "out.xml").string()),
                             temp = Utf16((folder_ / "temp").string()), application = Utf16(ZURA_BINARY_DIR);
        Xlsxout::ConvertBlock block{};
        block.inputPath = in.c_str();
        block.firstPage = 0;
        block.lastPage = 0;
        block.applicationDataFolder = temp.c_str();
        block.temporaryFolder = temp.c_str();
        block.applicationFolder = application.c_str();
        block.outputPath = out.c_str();
        using ConvertFn = int32_t(SL_STDCALL*)(ServiceObject*, Xlsxout::ConvertBlock);
        auto convert = reinterpret_cast<ConvertFn>(reinterpret_cast<void* const*>(object_ + 1)[Xlsxout::kConvertEntry]);
        return convert(object_, block);
    }

    int32_t ShowResult(const char16_t* path)
    {
        using ShowFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t*);
        auto show = reinterpret_cast<ShowFn>(reinterpret_cast<void* const*>(object_ + 1)[Xlsxout::kShowResultEntry]);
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

} // namespace
