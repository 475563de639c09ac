// Where the glyphs of Type 3 fonts land on a page, judged by mutool trace:
// a walk of the page's text operators places each glyph with the font's
// widths (through its font matrix) and the text state, and every origin
// must equal mutool's within 0.05 pt. The files: a Ghostscript fixture with
// a Type 3 font of PostScript procedures, and a dvips file whose bitmap
// fonts have a font matrix that turns y over.
#include "doc_test_document.h"
#include "font_test_util.h"
#include "oracle_test_util.h"

#include "content/ContentBytes.h"
#include "content/ContentStreamAdaptor.h"
#include "content/ContentStreamLexer.h"
#include "content/ContentStreamParser.h"
#include "cos/PDFObjectWrapper.h"
#include "fonts/FontDictionary.h"
#include "fonts/Type3FontResource.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "pages/PDFPage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace Core;

namespace {

struct Origin {
    double x;
    double y;
    // mutool's: the glyph's place in its span and the span's font size.
    int place = 0;
    double size = 0;
};

// The text operators of one content stream, with the glyph origin of every
// code a Type 3 font shows, in user space.
class GlyphWalk : public ContentStreamAdaptor {
public:
    explicit GlyphWalk(std::shared_ptr<PageRepository> resources) : resources_(std::move(resources)) {}

    const std::vector<Origin>& GetOrigins() const { return origins_; }

    void SaveGraphicsState() override { saved_.push_back(ctm_); }
    void RestoreGraphicsState() override
    {
        if (!saved_.empty()) {
            ctm_ = saved_.back();
            saved_.pop_back();
        }
    }
    void ConcatMatrix(const Math::Matrix& matrix) override { ctm_ = matrix * ctm_; }
    void BeginText() override { tm_ = tlm_ = Math::Matrix(); }
    void SetCharSpacing(float spacing) override { charSpacing_ = spacing; }
    void SetWordSpacing(float spacing) override { wordSpacing_ = spacing; }
    void SetHorizontalScaling(float percent) override { scaling_ = percent / 100; }
    void SetLeading(float leading) override { leading_ = leading; }
    void SetTextRise(float rise) override { rise_ = rise; }
    void SetFont(const std::string& name, float size) override
    {
        size_ = size;
        font_ = std::dynamic_pointer_cast<FontResource>(resources_->GetResource(name, ResourceKind::Font));
        if (font_ && font_->IsType3())
            font_->UpdateGlyphDescription(resources_);
    }
    void MoveTextPosition(float tx, float ty) override
    {
        tlm_ = Math::Matrix(1, 0, 0, 1, tx, ty) * tlm_;
        tm_ = tlm_;
    }
    void MoveTextPositionSetLeading(float tx, float ty) override
    {
        leading_ = -ty;
        MoveTextPosition(tx, ty);
    }
    void SetTextMatrix(const Math::Matrix& matrix) override { tm_ = tlm_ = matrix; }
    void NextLine() override { MoveTextPosition(0, -leading_); }
    void ShowText(const PDFObjectString& text) override { Show(text.GetBytes()); }
    void ShowTextArray(const PDFObjectArray& array) override
    {
        for (size_t i = 0; i < array.GetCount(); ++i) {
            const PDFObject* element = array.Get(i);
            if (const auto* text = dynamic_cast<const PDFObjectString*>(element))
                Show(text->GetBytes());
            else if (element && element->IsNumber())
                Advance(-NumberValue(element) / 1000 * size_ * scaling_);
        }
    }

private:
    void Show(const std::string& bytes)
    {
        for (char byte : bytes) {
            const std::string code(1, byte);
            if (font_ && font_->IsType3()) {
                const Math::Point origin = (tm_ * ctm_).Transform({0, rise_});
                origins_.push_back({origin.x, origin.y});
            }
            const float width = font_ ? font_->GetWidth(code) : 0;
            Advance((width * size_ + charSpacing_ + (byte == ' ' ? wordSpacing_ : 0)) * scaling_);
        }
    }
    void Advance(float tx) { tm_ = Math::Matrix(1, 0, 0, 1, tx, 0) * tm_; }

    std::shared_ptr<PageRepository> resources_;
    std::shared_ptr<FontResource> font_;
    Math::Matrix ctm_;
    std::vector<Math::Matrix> saved_;
    Math::Matrix tm_;
    Math::Matrix tlm_;
    float size_ = 0;
    float charSpacing_ = 0;
    float wordSpacing_ = 0;
    float scaling_ = 1;
    float leading_ = 0;
    float rise_ = 0;
    std::vector<Origin> origins_;
};

// The origins of the glyphs mutool trace shows with Type 3 fonts (which it
// names "Unnamed-T3") on a page.
std::vector<Origin> MutoolOrigins(const std::string& path, int page)
{
    const auto [trace, status] =
        oracletest::Capture("mutool trace " + oracletest::Quote(path) + " " + std::to_string(page) + " 2>/dev/null");
    EXPECT_EQ(status, 0);
    std::vector<Origin> origins;
    bool type3 = false;
    int place = 0;
    double size = 0;
    const std::regex span("<span font=\"([^\"]*)\"[^>]* trm=\"([-0-9.e]+) ([-0-9.e]+)");
    const std::regex glyph("<g [^>]* x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\"");
    std::smatch match;
    size_t at = 0;
    while (at < trace.size()) {
        size_t end = trace.find('\n', at);
        if (end == std::string::npos)
            end = trace.size();
        const std::string line = trace.substr(at, end - at);
        at = end + 1;
        if (std::regex_search(line, match, span)) {
            type3 = match[1] == "Unnamed-T3";
            place = 0;
            size = std::hypot(std::stod(match[2]), std::stod(match[3]));
        } else if (type3 && std::regex_search(line, match, glyph)) {
            origins.push_back({std::stod(match[1]), std::stod(match[2]), place++, size});
        }
    }
    return origins;
}

// truncatedWidths: mupdf keeps the widths of this file's fonts in whole
// thousandths of the font size (0.5199987 becomes 0.519), so each glyph of
// a span may stand up to a thousandth of the size further back per glyph
// before it.
void ExpectOriginsOf(const std::string& path, int page, bool truncatedWidths)
{
    fonttest::UseBuildResources();
    TestDocument document;
    ASSERT_TRUE(document.Open(path)) << path;
    const PDFPage& leaf = *document.GetPageWithoutLoad(page - 1)->GetPageObject();
    auto resources = std::make_shared<PageRepository>(*document.GetRepository());
    if (const CPDF_Dictionary* holder = leaf.GetResources()) {
        resources
            ->SetResources(std::shared_ptr<PDFObjectDictionary>(holder->Get_Dictionary(&document.GetFile())->Clone()));
    }
    GlyphWalk walk(resources);
    ParseContentStream(std::make_shared<MemoryContentStream>(ReadContentBytes(leaf.GetContents(), document.GetFile())),
        walk);

    const std::vector<Origin> expected = MutoolOrigins(path, page);
    const std::vector<Origin>& origins = walk.GetOrigins();
    ASSERT_FALSE(expected.empty()) << path;
    ASSERT_EQ(origins.size(), expected.size()) << path;
    for (size_t i = 0; i < origins.size(); ++i) {
        const double slack = truncatedWidths ? expected[i].place * expected[i].size / 1000 : 0;
        EXPECT_NEAR(origins[i].x, expected[i].x, 0.05 + slack) << path << " glyph " << i;
        EXPECT_NEAR(origins[i].y, expected[i].y, 0.05 + slack) << path << " glyph " << i;
    }
}

TEST(Type3Positions, GhostscriptFixtureEqualsMutool)
{
    const std::string folder = std::string(ZURA_TEST_BINARY_DIR) + "/type3-positions-" + std::to_string(getpid());
    ASSERT_EQ(oracletest::Shell(oracletest::kPython + " " ZURA_TEST_SOURCE_DIR "/fonts/type3_oracle.py make "
                  + oracletest::Quote(folder) + " >/dev/null"),
        0);
    ExpectOriginsOf(folder + "/type3-shapes.pdf", 1, false);
    std::filesystem::remove_all(folder);
}

TEST(Type3Positions, DvipsBitmapFontsEqualMutool)
{
    const std::string path = "/usr/share/doc/texlive-doc/latex/xkeyval/xkeyval.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed";
    ExpectOriginsOf(path, 4, true);
}

} // namespace
