// A blank Letter page in a part document, under a catalogue of installed
// fonts made of chosen DejaVu files only.
#pragma once

#include "content/Phrase.h"
#include "converter/ConvDocument.h"
#include "charsetkit/Strings.h"
#include "converter/CoreEnvironment.h"
#include "folioin/EBookTextPlacer.h"
#include "fonts/FontResource.h"
#include "fonts/SystemFonts.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace folioin_test {

namespace fs = std::filesystem;

inline const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// One empty Letter page.
inline std::string BlankPdf()
{
    // The place in this list sets the object number: entry 0 becomes object 1, so "2 0 R" means
    // the second entry. Reordering the entries breaks the references between them.
    std::vector<std::string> objects{"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<<>>/Contents 4 0 R>>",
        "<</Length 0>>\nstream\n\nendstream"};
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte where "1 0 obj" begins. The
        // header line is 9 bytes long, hence the first offset is 9.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    // Entry 0 is the head of the free list and counts too, so four objects give "0 5".
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        // A cross-reference entry is exactly 20 bytes, here ten digits, a space, five digits, a
        // space, n, a space and the line feed; the last byte is for the terminator.
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

// A blank page under a catalogue of installed fonts made of the given
// DejaVu files only.
class Placer : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE leaves the function with a plain return. Can run again in
    // one test after TearDown.
    void Open(const std::vector<std::string>& fontFiles)
    {
        folder_ = fs::temp_directory_path()
            / ("folioin-placer-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The process id and test name keep parallel runs apart, but a second Open in the same
        // test gets the same folder, so the files of the first must go.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "fonts");
        // A bare name is a DejaVu file; a path names any other face.
        for (const auto& name : fontFiles) {
            // Needs a non-empty name, as front() is undefined on an empty string. Only the file
            // name is kept for the copy, so two paths ending in the same name would collide.
            const fs::path source = name.front() == '/' ? fs::path(name) : kDejaVu / name;
            fs::copy_file(source, folder_ / "fonts" / source.filename());
        }
        const std::string temp = folder_.string();
        const std::string app = ZURA_BINARY_DIR;
        Converter::InitCoreEnvironment(std::u16string(temp.begin(), temp.end()),
            std::u16string(temp.begin(), temp.end()), std::u16string(app.begin(), app.end()));
        // In place before the document is loaded and the placer is made, so both work with the
        // chosen faces.
        Core::SetSystemFonts(std::make_shared<Core::SystemFonts>(std::vector<std::string>{
            (folder_ / "fonts").string()}));
        const fs::path pdf = folder_ / "blank.pdf";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when Load reads it.
        std::ofstream(pdf, std::ios::binary) << BlankPdf();
        document_ = std::make_shared<Converter::ConvDocument>(u"");
        const std::string path = pdf.string();
        ASSERT_TRUE(document_->Load(std::u16string(path.begin(), path.end()), {}, nullptr));
        placer_ = std::make_unique<EBook::EBookTextPlacer>(document_);
    }
    // Tests call this between two Opens and gtest calls it once more at the end, so it must bear
    // pointers that are already empty. The folder goes last, after what was opened from it.
    void TearDown() override
    {
        placer_.reset();
        document_.reset();
        Core::SetSystemFonts(nullptr);
        fs::remove_all(folder_);
    }
    std::shared_ptr<Core::Page> Page() { return document_->Pages().GetDocumentPages().GetPage(0); }
    std::shared_ptr<Core::TextBlock> Block(size_t index) { return Page()->GetTextBlock(index); }

    // Each paragraph's words, joined by one space.
    std::vector<std::string> Paragraphs(size_t block)
    {
        // Holds one entry per paragraph; a paragraph whose words have no parts gives an empty
        // string.
        std::vector<std::string> out;
        for (const auto& paragraph : Block(block)->paragraphs) {
            std::string text;
            for (const auto& word : paragraph.words) {
                // Skipping empty words keeps them from adding a second space to the joined text.
                if (!word.HasParts())
                    continue;
                if (!text.empty())
                    text += ' ';
                text += charsetkit::Utf8Replacing(word.GetPartsText());
            }
            out.push_back(text);
        }
        return out;
    }

    fs::path folder_;
    std::shared_ptr<Converter::ConvDocument> document_;
    // Declared after the document, so it is destroyed first even without TearDown.
    std::unique_ptr<EBook::EBookTextPlacer> placer_;
};

} // namespace folioin_test
