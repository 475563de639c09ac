// Pages are edited (created, moved, removed, their objects replaced) while
// the document's background loader resolves objects of the same file; built
// and run under ThreadSanitizer, which reports any change of the object
// store that is not kept apart from the loader's reads.
#include "cos/PDFObject.h"
#include "doc_test_document.h"
#include "file/PDFFile.h"
#include "pages/PageLoader.h"
#include "pdf_test_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// A page whose content is the page objects of the file: loading it resolves
// each of them, entering those not read yet into the object store.
class PageObjectsPage : public Core::Page {
public:
    PageObjectsPage(Core::PDFFile& file, uint32_t first, uint32_t count, std::atomic<int>& wrong)
        : Page(nullptr, nullptr), file_(file), first_(first), count_(count), wrong_(wrong)
    {
    }

protected:
    void DoLoadContent() override
    {
        for (uint32_t number = first_; number < first_ + count_; ++number) {
            const Core::PDFObjectReference reference(number, 0);
            if (!Core::PDFObjectCast<Core::PDFObjectDictionary>(file_.LoadObjByRef(reference)))
                ++wrong_;
        }
    }

private:
    Core::PDFFile& file_;
    uint32_t first_;
    uint32_t count_;
    std::atomic<int>& wrong_;
};

} // namespace

TEST(PageEditStress, EditsRunWhileTheLoaderResolvesObjects)
{
    const int pageCount = 120;
    const std::string path = PdfTestWriter::Flat(pageCount).Write("edit_stress.pdf", "/Root 1 0 R");
    for (int round = 0; round < 4; ++round) {
        TestDocument document;
        ASSERT_TRUE(document.Open(path));
        Core::PDFFile& file = document.GetFile();
        std::atomic<int> wrong{0};
        // Pages 3.. are the page objects; each loader page reads a slice of
        // them, so the loader enters objects for as long as the edits run.
        std::vector<std::shared_ptr<Core::Page>> loaderPages;
        for (uint32_t first = 3; first < 3 + pageCount; first += 10)
            loaderPages.push_back(std::make_shared<PageObjectsPage>(file, first, 10, wrong));
        for (const auto& page : loaderPages)
            document.GetPageLoader().Request(page);

        std::mt19937 random(static_cast<uint32_t>(round));
        for (int i = 0; i < 60; ++i) {
            const auto count = static_cast<uint32_t>(document.GetPageCount());
            switch (random() % 4) {
            case 0: document.CreatePageObject(static_cast<int32_t>(random() % count), {0, 0, 300, 400}); break;
            case 1:
                document.MovePage(static_cast<int32_t>(random() % count), static_cast<int32_t>(random() % count));
                break;
            case 2: document.RemovePage(static_cast<int32_t>(random() % count)); break;
            default: {
                // Replaces a page object the loader may be reading, as an
                // edit does: with the writer lock held.
                Core::WriteLockGuard writer(document.GetFileLock());
                const auto number = static_cast<int32_t>(3 + random() % pageCount);
                auto replacement = std::make_shared<Core::PDFObjectDictionary>();
                replacement->Adopt("Type", new Core::PDFObjectName("Page"));
                file.UpdateObject(number, replacement);
                break;
            }
            }
        }
        document.StopPageLoader();
        for (const auto& page : loaderPages)
            page->EnsureLoaded();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GT(document.GetPageCount(), 0);
    }
}
