// Four threads load the resources of one document's pages at once, each
// through resource dictionaries of its own, letting go of them now and then
// so that the cache both shares and remakes resources; built and run under
// ThreadSanitizer.
#include "doc_test_document.h"
#include "font_test_util.h"
#include "pdf_test_writer.h"

#include "cos/PDFObjectWrapper.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

using namespace Core;

TEST(ContentResourcesStress, FourThreadsShareOneResourcePerObject)
{
    // Called before the document is built and before any thread starts, so no thread runs while it
    // does its work.
    fonttest::UseBuildResources();
    PdfTestWriter writer = PdfTestWriter::Flat(2);
    // The Indexed space is a direct array, so each thread's dictionary makes its own, while its
    // base, object 23, goes through the shared repository. The form, image and font are indirect
    // and can be shared whole.
    const std::string resources = "/Resources<</XObject<</Fm 20 0 R/Im 21 0 R>>/Font<</F1 22 0 R>>"
                                  "/ColorSpace<</CS[/Indexed 23 0 R 1 <00FF>]>>>>";
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]" + resources + ">>");
    writer.Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]" + resources + ">>");
    // The form draws itself and the image, and the image below is its own soft mask. Each load of
    // object 20 or 21 therefore meets a request for an object already being loaded, while other
    // threads may ask for the same one.
    writer.Object(20,
        "<</Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</Im 21 0 R/Fm 20 0 R>>>>/Length 12>>"
        "stream\n/Im Do /Fm Do\nendstream");
    writer.Object(21,
        "<</Subtype/Image/Width 1/Height 1/BitsPerComponent 8/SMask 21 0 R/ColorSpace 23 0 R"
        "/Length 1>>stream\nx\nendstream");
    writer.Object(22, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    writer.Object(23, "[/ICCBased 24 0 R]");
    writer.Object(24, "<</N 3/Length 0>>stream\n\nendstream");
    const std::string path = writer.Write("resources_stress.pdf", "/Root 1 0 R");

    TestDocument document;
    ASSERT_TRUE(document.Open(path));
    Repository& repository = *document.GetRepository();
    // One parsed dictionary serves as the model for all threads. They only clone it, so each
    // PageRepository has a copy of its own to read.
    PDFObjectDictionary* dictionary =
        document.GetPageWithoutLoad(0)->GetPageObject()->GetResources()->Get_Dictionary(&document.GetFile());
    auto held = std::make_shared<PageRepository>(repository);
    held->SetResources(std::shared_ptr<PDFObjectDictionary>(dictionary->Clone()));
    // Held throughout: every thread must get these very resources.
    std::shared_ptr<Resource> form = held->GetResource("Fm", ResourceKind::XObject);
    std::shared_ptr<Resource> font = held->GetResource("F1", ResourceKind::Font);
    ASSERT_TRUE(form && font);

    std::vector<std::thread> threads;
    // Each thread writes only its own element and the vector never changes size, so the counters
    // need no lock.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Seeding with the thread's index gives each thread the same choices in every run;
            // only the interleaving differs.
            std::mt19937 random(t);
            std::shared_ptr<PageRepository> page;
            for (int i = 0; i < 200; ++i) {
                // The first pass must make a page; later ones replace it about one time in three.
                // Replacing it drops the old page's hold on its resources, so loading and release
                // overlap between threads.
                if (!page || random() % 3 == 0) {
                    page = std::make_shared<PageRepository>(repository);
                    page->SetResources(std::shared_ptr<PDFObjectDictionary>(dictionary->Clone()));
                }
                // Pointers are compared, not contents: a second object made for number 20 would
                // count as a failure even if it were equal.
                if (page->GetResource("Fm", ResourceKind::XObject) != form)
                    ++failures[t];
                if (page->GetResource("F1", ResourceKind::Font) != font)
                    ++failures[t];
                if (!page->GetResource("Im", ResourceKind::XObject)
                    || !page->GetResource("CS", ResourceKind::ColorSpace))
                    ++failures[t];
                // Looking up a name for the shared font adds another kind of access to the page's
                // list while other threads use the same font.
                if (random() % 5 == 0)
                    page->GetResourceName(font);
            }
        });
    }
    // Joining comes before the counters are read, which makes the threads' writes visible here and
    // keeps the locals they captured by reference alive long enough.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}
