// The outline is edited (items added, moved, removed, retitled, opened and
// closed, edits undone), optional-content states and the document
// information are changed and the document is saved as a copy while the
// page loader reads the same outline items, groups and information
// dictionary; built and run under ThreadSanitizer, which reports any change
// of a loaded object that is not kept apart from the loader's reads.
#include "base/Core_Exception.h"
#include "cos/PDFObject.h"
#include "doc_test_document.h"
#include "document/FileInfo.h"
#include "file/PDFFile.h"
#include "navigation/PDFOutlineHierarchy.h"
#include "navigation/PDF_Named_Destinations.h"
#include "navigation/PDF_Root.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"
#include "optcontent/OCProperties.h"
#include "pages/Page.h"
#include "pages/PageLoader.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kOutlines = 200;
constexpr int kItems = 12;
constexpr uint32_t kOCProperties = 300;
constexpr int kGroups = 4;
constexpr uint32_t kInfo = 400;

// Two pages, a flat outline of kItems items, kGroups optional-content groups
// and an information dictionary.
PdfTestWriter Fixture()
{
    PdfTestWriter w = PdfTestWriter::Flat(2);
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 200 0 R/OCProperties 300 0 R>>");
    w.Object(kOutlines,
        "<</Type/Outlines/First 201 0 R/Last " + std::to_string(kOutlines + kItems) + " 0 R/Count "
            + std::to_string(kItems) + ">>");
    for (int i = 1; i <= kItems; ++i) {
        std::string item = "<</Title(Item " + std::to_string(i) + ")/Parent 200 0 R/Dest[3 0 R/Fit]";
        if (i > 1)
            item += "/Prev " + std::to_string(kOutlines + i - 1) + " 0 R";
        if (i < kItems)
            item += "/Next " + std::to_string(kOutlines + i + 1) + " 0 R";
        w.Object(static_cast<int>(kOutlines) + i, item + ">>");
    }
    std::string groups;
    for (int i = 1; i <= kGroups; ++i) {
        groups += std::to_string(kOCProperties + i) + " 0 R ";
        w.Object(static_cast<int>(kOCProperties) + i, "<</Type/OCG/Name(Layer " + std::to_string(i) + ")>>");
    }
    w.Object(kOCProperties, "<</OCGs[" + groups + "]/D<</Order[" + groups + "]/OFF[302 0 R]>>>>");
    w.Object(kInfo, "<</Title(Stress)/Author(Someone)>>");
    return w;
}

// A page whose content load runs a function on the loader thread.
class ReadingPage : public Core::Page {
public:
    explicit ReadingPage(std::function<void()> read) : Page(nullptr, nullptr), read_(std::move(read)) {}

protected:
    void DoLoadContent() override { read_(); }

private:
    std::function<void()> read_;
};

// Reads every entry of the objects the edits change, as a page's content
// load reads its resources.
void ReadEditedObjects(Core::PDFFile& file, std::atomic<int>& wrong)
{
    std::vector<uint32_t> numbers{kOutlines, kInfo};
    for (int i = 1; i <= kItems; ++i)
        numbers.push_back(kOutlines + static_cast<uint32_t>(i));
    for (int i = 1; i <= kGroups; ++i)
        numbers.push_back(kOCProperties + static_cast<uint32_t>(i));
    for (uint32_t number : numbers) {
        auto* dictionary =
            Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(number, 0)));
        if (!dictionary) {
            ++wrong;
            continue;
        }
        for (const auto& [key, value] : dictionary->GetEntries()) {
            if (key.empty() || !value)
                ++wrong;
        }
    }
}

// The items in the order /First and /Next link them in the file.
std::vector<uint32_t> LinkedItems(Core::PDFFile& file)
{
    std::vector<uint32_t> items;
    auto* outlines =
        Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(kOutlines, 0)));
    auto* link = outlines ? Core::PDFObjectCast<Core::PDFObjectReference>(outlines->Get("First")) : nullptr;
    while (link && items.size() <= 4 * kItems) {
        items.push_back(link->GetNumber());
        auto* item = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(*link));
        link = item ? Core::PDFObjectCast<Core::PDFObjectReference>(item->Get("Next")) : nullptr;
    }
    return items;
}

std::vector<uint32_t> TreeItems(Core::PDFOutlineHierarchy& outline)
{
    std::vector<uint32_t> items;
    for (Core::OutlineNode* node = outline.GetRoot().firstChild; node; node = node->next)
        items.push_back(node->value->GetNumber());
    return items;
}

Core::OutlineNode* NodeAt(Core::PDFOutlineHierarchy& outline, uint32_t index)
{
    std::vector<Core::OutlineNode*> nodes;
    for (Core::OutlineNode* node = outline.GetRoot().firstChild; node; node = node->next)
        nodes.push_back(node);
    return nodes.empty() ? nullptr : nodes[index % nodes.size()];
}

} // namespace

TEST(NavigationEditStress, EditsRunWhileTheLoaderReadsTheEditedObjects)
{
    const std::string path = Fixture().Write("navigation_edit_stress.pdf", "/Root 1 0 R/Info 400 0 R");
    const std::filesystem::path copy = std::filesystem::path(path).replace_filename("navigation_edit_stress_copy.pdf");
    // Saved in place during the edits.
    const std::filesystem::path own = std::filesystem::path(path).replace_filename("navigation_edit_stress_own.pdf");
    for (int round = 0; round < 3; ++round) {
        std::filesystem::copy_file(path, own, std::filesystem::copy_options::overwrite_existing);
        TestDocument document;
        ASSERT_TRUE(document.Open(own.string()));
        Core::PDFFile& file = document.GetFile();
        Core::PDFOutlineHierarchy* outline = document.GetOutlines();
        std::shared_ptr<Core::OCProperties> properties = document.GetOCProperties();
        ASSERT_TRUE(outline);
        ASSERT_TRUE(properties);
        std::atomic<int> wrong{0};
        std::vector<std::shared_ptr<Core::Page>> loaderPages;
        // Edits kept to be undone later, newest last.
        std::vector<std::unique_ptr<Core::RollableAction>> done;

        std::mt19937 random(static_cast<uint32_t>(round));
        for (int i = 0; i < 80; ++i) {
            // The loader is kept busy reading for as long as the edits run.
            auto page = std::make_shared<ReadingPage>([&file, &wrong] { ReadEditedObjects(file, wrong); });
            loaderPages.push_back(page);
            document.GetPageLoader().Request(page);

            Core::OutlineNode* node = NodeAt(*outline, random());
            switch (random() % 8) {
            case 0: {
                auto title = outline->SetTitle(node, u"Edited " + Core::Utf8ToWString(std::to_string(i)));
                title->Redo();
                done.push_back(std::move(title));
                break;
            }
            case 1: {
                auto add = outline->AddItem(nullptr, random() % 2 ? node : nullptr);
                add->Redo();
                done.push_back(std::move(add));
                break;
            }
            case 2: {
                if (auto move = outline->MoveItem(nullptr, nullptr, node)) {
                    move->Redo();
                    done.push_back(std::move(move));
                }
                break;
            }
            case 3: {
                // Applied and taken back at once.
                if (auto remove = outline->RemoveItem(node)) {
                    remove->Redo();
                    remove->Undo();
                }
                break;
            }
            case 4:
                if (!done.empty()) {
                    done.back()->Undo();
                    done.pop_back();
                }
                break;
            case 5: {
                const auto& groups = properties->GetGroups();
                auto group = std::next(groups.begin(), static_cast<std::ptrdiff_t>(random() % groups.size()));
                properties->GetDefaultConfig()->SetState(group->second.get(), random() % 2 != 0);
                document.GetFileInfo()->title = u"Title " + Core::Utf8ToWString(std::to_string(i));
                break;
            }
            case 6:
                // Writes the groups, the information and the outline items
                // back into the object store and the file; a save in place
                // then drops every loaded object and reads the new file.
                if (random() % 2) {
                    EXPECT_EQ(document.SaveCopy(Core::Utf8ToWString(copy.string()), nullptr,
                                  Core::FileInfoSaveOptions{}),
                        Core::Document::SaveOk);
                } else {
                    EXPECT_EQ(document.Save(Core::Utf8ToWString(own.string()), random() % 2 != 0, nullptr,
                                  Core::FileInfoSaveOptions{}),
                        Core::Document::SaveOk);
                }
                break;
            default: outline->Expand(node); break;
            }
        }
        document.StopPageLoader();
        for (const auto& page : loaderPages)
            page->EnsureLoaded();
        EXPECT_EQ(wrong.load(), 0);
        // The links in the file follow the tree after every edit and undo.
        EXPECT_EQ(LinkedItems(file), TreeItems(*outline));
        while (!done.empty()) {
            done.back()->Undo();
            done.pop_back();
        }
        EXPECT_EQ(LinkedItems(file), TreeItems(*outline));
        EXPECT_EQ(TreeItems(*outline).size(), static_cast<size_t>(kItems));
    }
}

// A thread that reads the file (holds its reader lock, as a page load does)
// cannot change it: saving, an outline edit and a page edit are refused with
// CFile_Exception ECE_FileAccessFailed instead of waiting for the thread itself forever, and
// nothing is changed.
TEST(NavigationEditStress, ChangesFromAReadingThreadAreRefused)
{
    const std::string path = Fixture().Write("navigation_reader_save.pdf", "/Root 1 0 R/Info 400 0 R");
    const std::filesystem::path target = std::filesystem::path(path).replace_filename("navigation_reader_target.pdf");
    std::filesystem::remove(target);
    TestDocument document;
    ASSERT_TRUE(document.Open(path));
    Core::PDFOutlineHierarchy* outline = document.GetOutlines();
    ASSERT_TRUE(outline);
    Core::OutlineNode* first = outline->GetRoot().firstChild;
    auto title = outline->SetTitle(first, u"Changed");
    auto expectRefused = [](const char* what, const std::function<void()>& change) {
        try {
            change();
            ADD_FAILURE() << what << " was made by a reading thread";
        } catch (const Core::CFile_Exception& error) {
            EXPECT_EQ(error.GetCode(), Core::ECE_FileAccessFailed) << what;
        }
    };
    {
        Core::ReadLockGuard<Core::PDFFile> reading(document.GetFile());
        const std::u16string to = Core::Utf8ToWString(target.string());
        expectRefused("a save", [&] { document.Save(to, false, nullptr, Core::FileInfoSaveOptions{}); });
        expectRefused("a copy", [&] { document.SaveCopy(to, nullptr, Core::FileInfoSaveOptions{}); });
        expectRefused("an outline edit", [&] { title->Redo(); });
        expectRefused("a page edit", [&] { document.RemovePage(0); });
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Core::WStringToUtf8(outline->GetTitle(first)), "Item 1");
    EXPECT_EQ(document.GetPageCount(), 2);
    // Once the thread stops reading the same changes go through.
    title->Redo();
    EXPECT_EQ(Core::WStringToUtf8(outline->GetTitle(first)), "Changed");
    EXPECT_EQ(document.SaveCopy(Core::Utf8ToWString(target.string()), nullptr, Core::FileInfoSaveOptions{}),
        Core::Document::SaveOk);
    EXPECT_TRUE(std::filesystem::exists(target));
}

// The named destinations are read the first time a lookup asks for them:
// lookups on the loader thread race with saves (which write the tree back)
// on this one, and every lookup finds its destination.
TEST(NavigationEditStress, NamedDestinationsReadLateWhileTheDocumentIsSaved)
{
    constexpr int kNames = 40;
    PdfTestWriter w = PdfTestWriter::Flat(2);
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/Names<</Dests 500 0 R>>>>");
    w.Object(500, "<</Kids[501 0 R 502 0 R]>>");
    for (int leaf = 0; leaf < 2; ++leaf) {
        std::string names;
        for (int i = leaf * kNames / 2; i < (leaf + 1) * kNames / 2; ++i)
            names += "(d" + std::to_string(100 + i) + ")[3 0 R/Fit]";
        w.Object(501 + leaf, "<</Names[" + names + "]>>");
    }
    const std::string path = w.Write("navigation_late_dests.pdf", "/Root 1 0 R");
    const std::filesystem::path copy = std::filesystem::path(path).replace_filename("navigation_late_dests_copy.pdf");
    for (int round = 0; round < 6; ++round) {
        TestDocument document;
        ASSERT_TRUE(document.Open(path));
        Core::CPDF_Root* root = document.GetRoot();
        ASSERT_TRUE(root);
        std::atomic<int> found{0};
        std::atomic<int> wrong{0};
        std::vector<std::shared_ptr<Core::Page>> loaderPages;
        for (int i = 0; i < 8; ++i) {
            auto page = std::make_shared<ReadingPage>([root, i, &found, &wrong] {
                const std::string key = "d" + std::to_string(100 + (i * 7) % kNames);
                if (Core::FindTreeDestination(*root, key, Core::ECE_BadDestination, "Bad Destination"))
                    ++found;
                else
                    ++wrong;
            });
            loaderPages.push_back(page);
            document.GetPageLoader().Request(page);
            if (i % 3 == round % 3) {
                EXPECT_EQ(document.SaveCopy(Core::Utf8ToWString(copy.string()), nullptr, Core::FileInfoSaveOptions{}),
                    Core::Document::SaveOk);
            }
        }
        for (const auto& page : loaderPages)
            page->EnsureLoaded();
        EXPECT_EQ(found.load(), 8);
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(root->GetNamesDictionary().GetDestinations().GetMap().size(), static_cast<size_t>(kNames));
    }
    // The copy holds every name.
    TestDocument reread;
    ASSERT_TRUE(reread.Open(copy.string()));
    EXPECT_EQ(reread.GetRoot()->GetNamesDictionary().GetDestinations().GetMap().size(), static_cast<size_t>(kNames));
}

TEST(NavigationEditStress, OutlineReadLateFromSeveralThreadsWhileTheDocumentIsSaved)
{
    // The outline's items are read by whoever asks first: the loader thread
    // and this one ask at once, and a copy is saved meanwhile. Every asker
    // gets the one outline, whole.
    const std::string path = Fixture().Write("navigation_late_outline.pdf", "/Root 1 0 R");
    const std::filesystem::path copy = std::filesystem::path(path).replace_filename("navigation_late_outline_copy.pdf");
    const auto items = [](Core::PDFOutlineHierarchy* outline) {
        int count = 0;
        for (Core::OutlineNode* node = outline ? outline->GetRoot().firstChild : nullptr; node; node = node->next)
            ++count;
        return count;
    };
    for (int round = 0; round < 6; ++round) {
        TestDocument document;
        ASSERT_TRUE(document.Open(path));
        std::atomic<Core::PDFOutlineHierarchy*> seen{nullptr};
        std::atomic<int> wrong{0};
        std::vector<std::shared_ptr<Core::Page>> loaderPages;
        for (int i = 0; i < 4; ++i) {
            auto page = std::make_shared<ReadingPage>([&] {
                Core::PDFOutlineHierarchy* outline = document.GetOutlines();
                Core::PDFOutlineHierarchy* expected = nullptr;
                if (items(outline) != kItems
                    || (!seen.compare_exchange_strong(expected, outline) && expected != outline))
                    ++wrong;
            });
            loaderPages.push_back(page);
            document.GetPageLoader().Request(page);
        }
        if (round % 2 == 0) {
            EXPECT_EQ(document.SaveCopy(Core::Utf8ToWString(copy.string()), nullptr, Core::FileInfoSaveOptions{}),
                Core::Document::SaveOk);
        }
        Core::PDFOutlineHierarchy* outline = document.GetOutlines();
        EXPECT_EQ(items(outline), kItems);
        for (const auto& page : loaderPages)
            page->EnsureLoaded();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(seen.load(), outline);
    }
}
