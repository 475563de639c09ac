// The process-wide optimised-save settings and what they do to a save: the
// catalog's /Metadata, the outlines and the EmbeddedFiles name tree are left
// out only when the settings ask for it.
#include "base/CoreStrings.h"
#include "document/OptimizedSaveSettings.h"
#include "file/PDFFile.h"
#include "cos/PDFObject.h"
#include "doc_test_document.h"
#include "loader_test_util.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

using Core::MetadataOptimizeSettings;
using Core::OptimizedSaveManager;

namespace {

// The settings live in one process-wide instance, so they are cleared before each test and again
// afterwards; otherwise one test's flags would change the saves of the next.
class OptimizedSave : public ::testing::Test {
protected:
    void SetUp() override { OptimizedSaveManager::Instance().Reset(); }
    void TearDown() override { OptimizedSaveManager::Instance().Reset(); }
};

// What a saved catalog still holds.
struct Catalog {
    bool metadata = false;
    bool outlines = false;
    size_t attachments = 0;
};

// An entry may hold the dictionary itself or a reference to it. Both lead to the same result, and
// anything that is not a dictionary gives null.
Core::PDFObjectDictionary* DictionaryOf(Core::PDFObject* object, Core::PDFFile& file)
{
    return Core::PDFObjectCast<Core::PDFObjectDictionary>(Core::ResolveObject(object, &file));
}

// Loads the saved copy into a fresh PDFFile, so nothing from the document that wrote it is seen.
// The result holds plain values because the objects go away with the local file.
Catalog Read(const std::filesystem::path& path)
{
    Core::PDFFile file;
    file.Load(Core::Utf8ToWString(path.string()), nullptr);
    const auto* root = Core::PDFObjectCast<Core::PDFObjectReference>(file.Get_Xref_Table()->Get_Root());
    EXPECT_TRUE(root);
    Catalog result;
    auto* catalog = root ? DictionaryOf(file.LoadObjByRef(*root), file) : nullptr;
    // An unreadable catalog gives the cleared result, which looks like a save that dropped
    // everything; the calling test then fails wherever it expects something kept.
    if (!catalog)
        return result;
    result.metadata = catalog->Get("Metadata") != nullptr;
    // Outlines must resolve to a dictionary, so a reference left dangling counts as missing,
    // whereas for metadata the presence of the entry is enough.
    result.outlines = DictionaryOf(catalog->Get("Outlines"), file) != nullptr;
    auto* names = DictionaryOf(catalog->Get("Names"), file);
    auto* files = names ? DictionaryOf(names->Get("EmbeddedFiles"), file) : nullptr;
    auto* list = files ? Core::PDFObjectCast<Core::PDFObjectArray>(Core::ResolveObject(files->Get("Names"), &file))
                       : nullptr;
    // The array alternates names and file specifications, so two elements make one attachment.
    // Only the /Names array of the tree's root is read, which is enough for the single entry of
    // the fixture.
    result.attachments = list ? list->GetCount() / 2 : 0;
    return result;
}

// One page, metadata, an outline with one item and one attachment.
std::filesystem::path WriteFixture(const loadertest::TempDir& dir)
{
    PdfTestWriter writer = PdfTestWriter::Flat(1);
    // Gives the catalog of the flat document again, now with the three optional structures that
    // the settings can remove.
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R/Metadata 10 0 R/Outlines 20 0 R/Names 30 0 R>>");
    writer.Object(10, "<</Type/Metadata/Subtype/XML/Length 5>>stream\n<x/>\n\nendstream");
    writer.Object(20, "<</Type/Outlines/First 21 0 R/Last 21 0 R/Count 1>>");
    writer.Object(21, "<</Title(Chapter)/Parent 20 0 R/Dest[3 0 R/Fit]>>");
    writer.Object(30, "<</EmbeddedFiles<</Names[(a.txt)31 0 R]>>>>");
    writer.Object(31, "<</Type/Filespec/F(a.txt)/UF(a.txt)/EF<</F 32 0 R>>>>");
    writer.Object(32, "<</Type/EmbeddedFile/Length 5>>stream\nhello\nendstream");
    const auto path = dir.Path() / "in.pdf";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is opened.
    std::ofstream(path, std::ios::binary) << writer.Bytes("/Root 1 0 R");
    return path;
}

// Runs the whole path with whatever settings are in force at the call: write the fixture, open it,
// save a copy, read the copy. Callers must therefore set the manager up first.
Catalog SaveAndRead(const loadertest::TempDir& dir, const char* name)
{
    const auto in = WriteFixture(dir);
    const auto out = dir.Path() / name;
    TestDocument document;
    EXPECT_TRUE(document.Open(in.string()));
    EXPECT_EQ(document.SaveCopy(Core::Utf8ToWString(out.string()), nullptr, {}), Core::Document::SaveOk);
    return Read(out);
}

// Replaces the metadata settings as a whole. It does not put an optimised save in force; that flag
// is set separately on the manager.
void SetMetadata(bool enabled, uint32_t word)
{
    MetadataOptimizeSettings metadata;
    metadata.enabled = enabled;
    metadata.SetOptions(word);
    OptimizedSaveManager::Instance().SetMetadataSettings(metadata);
}

} // namespace

TEST_F(OptimizedSave, SettingsStartClearedAndOneInstanceServesAllThreads)
{
    OptimizedSaveManager& manager = OptimizedSaveManager::Instance();
    EXPECT_FALSE(manager.IsInForce());
    EXPECT_FALSE(manager.DropsAttachments());
    EXPECT_FALSE(manager.DropsOutlines());
    EXPECT_FALSE(manager.GetImageSettings().enabled);
    const MetadataOptimizeSettings metadata = manager.GetMetadataSettings();
    EXPECT_FALSE(metadata.enabled);
    for (bool option : metadata.options)
        EXPECT_FALSE(option);

    // Sized before the threads start, so the slots do not move and each thread writes only to its
    // own, without a lock.
    std::vector<OptimizedSaveManager*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] {
            slot = &OptimizedSaveManager::Instance();
            // Writes the flag back with the value just read, which exercises reading and writing
            // from several threads while the setting stays false.
            OptimizedSaveManager::Instance().SetInForce(OptimizedSaveManager::Instance().IsInForce());
        });
    // The slots may be read only after every thread has been joined.
    for (auto& thread : threads)
        thread.join();
    for (auto* instance : seen)
        EXPECT_EQ(instance, &manager);
}

TEST_F(OptimizedSave, OptionWordBitsZeroToFiveFillTheSixFlags)
{
    struct Case {
        uint32_t word;
        bool expected[MetadataOptimizeSettings::OptionCount];
    };
    const Case cases[] = {
        {0x00, {false, false, false, false, false, false}},
        {0x01, {true, false, false, false, false, false}},
        {0x04, {false, false, true, false, false, false}},
        {0x2A, {false, true, false, true, false, true}},
        {0x3F, {true, true, true, true, true, true}},
        // Bits above 5 are not options.
        {0xFFFFFFC0u, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        MetadataOptimizeSettings settings;
        // Set beforehand to show that SetOptions overwrites old flags: for the word 0 this option
        // must end up false.
        settings.options[0] = true;
        settings.SetOptions(c.word);
        for (int i = 0; i < MetadataOptimizeSettings::OptionCount; ++i)
            EXPECT_EQ(settings.options[i], c.expected[i]) << "word " << c.word << " bit " << i;
    }
}

// IsEnabled combines the object's own flag with the manager's in-force flag at the moment of the
// call, so the same object changes its answer when the manager changes.
TEST_F(OptimizedSave, MetadataIsEnabledOnlyWhileAnOptimisedSaveIsInForce)
{
    MetadataOptimizeSettings settings;
    settings.enabled = true;
    EXPECT_FALSE(settings.IsEnabled());
    OptimizedSaveManager::Instance().SetInForce(true);
    EXPECT_TRUE(settings.IsEnabled());
    settings.enabled = false;
    EXPECT_FALSE(settings.IsEnabled());
}

TEST_F(OptimizedSave, AnOrdinarySaveKeepsMetadataOutlinesAndAttachments)
{
    loadertest::TempDir dir;
    const Catalog kept = SaveAndRead(dir, "plain.pdf");
    EXPECT_TRUE(kept.metadata);
    EXPECT_TRUE(kept.outlines);
    EXPECT_EQ(kept.attachments, 1u);
}

TEST_F(OptimizedSave, MetadataIsLeftOutOnlyWithAllThreeConditions)
{
    struct Case {
        bool inForce;
        bool enabled;
        uint32_t word;
        bool dropped;
    };
    // Metadata goes only if a save is in force, the settings are enabled and bit 0 is set. The
    // last three rows each take away one condition; 0x3E sets bits 1 to 5, which shows that the
    // other options do not stand in for bit 0.
    const Case cases[] = {
        {true, true, 0x01, true},
        {true, true, 0x3F, true},
        {false, true, 0x01, false},
        {true, false, 0x01, false},
        {true, true, 0x3E, false},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not per row, so the flags of the previous row have to be
        // cleared here.
        OptimizedSaveManager::Instance().Reset();
        OptimizedSaveManager::Instance().SetInForce(c.inForce);
        SetMetadata(c.enabled, c.word);
        loadertest::TempDir dir;
        const Catalog saved = SaveAndRead(dir, "out.pdf");
        EXPECT_EQ(saved.metadata, !c.dropped) << c.inForce << c.enabled << " word " << c.word;
        // Nothing else is affected by the metadata settings.
        EXPECT_TRUE(saved.outlines);
        EXPECT_EQ(saved.attachments, 1u);
    }
}

TEST_F(OptimizedSave, DropFlagsRemoveOutlinesAndAttachments)
{
    struct Case {
        bool dropOutlines;
        bool dropAttachments;
    };
    // The pair with both flags off is left to the ordinary save test. The two single-flag rows
    // show that each flag removes its own structure and leaves the other one alone.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        OptimizedSaveManager::Instance().Reset();
        OptimizedSaveManager::Instance().SetInForce(true);
        OptimizedSaveManager::Instance().SetDropOutlines(c.dropOutlines);
        OptimizedSaveManager::Instance().SetDropAttachments(c.dropAttachments);
        loadertest::TempDir dir;
        const Catalog saved = SaveAndRead(dir, "out.pdf");
        EXPECT_EQ(saved.outlines, !c.dropOutlines) << c.dropOutlines << c.dropAttachments;
        EXPECT_EQ(saved.attachments, c.dropAttachments ? 0u : 1u) << c.dropOutlines << c.dropAttachments;
        // The reset cleared the metadata settings, so an optimised save in force does not remove
        // metadata by itself.
        EXPECT_TRUE(saved.metadata);
    }
}
