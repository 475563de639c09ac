// The "FolioinConverter" service as other modules see it: its record, Convert
// by entry and by name, through the service provider.
#include "folioin/FolioinConverterSlots.h"

#include <atom/atom.h>
#include <hubloader/hubloader.h>
#include <service-common/ServiceObject.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each byte becomes one UTF-16 unit, which is right only for ASCII; a path with multi-byte UTF-8
// characters would come out wrong.
std::u16string Utf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class Module : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart; clearing the folder
        // first drops whatever an earlier process with the same id left.
        folder_ = fs::temp_directory_path() / ("folioin-module-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "temp");
        ServiceProviderSetModulesRootDirectory(Utf16(ZURA_MODULES_DIR).c_str(), 0, 0, 0);
        int32_t atom = -1;
        ASSERT_EQ(SLGetAtomFromString(Converter::kFolioinConverterName, &atom), 0);
        uint32_t systemError = 0;
        ASSERT_EQ(ServiceProviderGetServiceObject(atom, &object_, &systemError), 0);
        ASSERT_NE(object_, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp, so the object may still be null here.
        if (object_)
            object_->Release(object_);
        fs::remove_all(folder_);
    }

    fs::path folder_;
    ServiceObject* object_ = nullptr;
};

TEST_F(Module, OneEntryCalledByIndexOrByName)
{
    EXPECT_EQ(object_->tableSize, 4u);
    EXPECT_STREQ(object_->interfaceName, "FolioinConverter");

    const std::string noise = (folder_ / "noise.txt").string();
    {
        std::ofstream out(noise, std::ios::binary);
        // Bytes 0 to 250 repeat, eight full rounds and 40 more, giving a readable file whose
        // conversion is expected to fail.
        for (int i = 0; i < 2048; ++i)
            out << static_cast<char>(i % 251);
    }
    // The block holds bare pointers into these strings, so they must outlive every call below.
    const std::u16string input = Utf16(noise), output = Utf16((folder_ / "out.pdf").string()),
                         temp = Utf16((folder_ / "temp").string()), application = Utf16(ZURA_BINARY_DIR);
    Converter::EBookConvertParameters block;
    block.inputPath = input.c_str();
    block.outputPath = output.c_str();
    block.tempFolder = temp.c_str();
    block.appDataFolder = temp.c_str();
    block.applicationFolder = application.c_str();
    block.applicationName = u"module test";

    // The method table starts right behind the ServiceObject header: object_ + 1 steps over the
    // header, and kConvert picks the slot.
    auto convert =
        reinterpret_cast<FolioinApi::ConvertFn>(reinterpret_cast<void* const*>(object_ + 1)[FolioinApi::kConvert]);
    EXPECT_EQ(convert(object_, block), Converter::kEBookConvertFailed);
    // By name the block goes by pointer; the entry works on a copy.
    EXPECT_EQ(object_->InvokeMethod(object_, "Convert", &block), Converter::kEBookConvertFailed);
    // No paths: a bad parameter, reported as the thread's last error.
    Converter::EBookConvertParameters empty;
    EXPECT_EQ(object_->InvokeMethod(object_, "Convert", &empty), 3);
    // The cast gives the null the same pointer type as the blocks passed above.
    EXPECT_EQ(object_->InvokeMethod(object_, "Convert", static_cast<Converter::EBookConvertParameters*>(nullptr)), 3);
    // Two of the failed calls named this output path, and neither may leave a file there.
    EXPECT_FALSE(fs::exists(folder_ / "out.pdf"));
}

} // namespace
