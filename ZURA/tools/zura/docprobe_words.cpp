// docprobe words FILE PAGE|FIRST-LAST|all [--password PW]: the words of the document's
// text in reading order, one a line, walked with the character-iterator
// entries alone:
//   PAGE BLOCK LINE X0 Y0 X1 Y1 WORD
// PAGE from 1, BLOCK and LINE (the line within its block) from 0, the box
// that holds the word's character quads in PDF space with two decimals,
// then the word in UTF-8. pdfprobe words prints the same lines from the core.
#include "docprobe.h"
#include "docprobe_content.h"

#include <charsetkit/Strings.h>

#include <ZURA/PDEContentHFT.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace docprobe {

namespace {

HFTTable Read()
{
    return ContentReadTable();
}

// An iterator handle released when it goes.
class Iter {
public:
    Iter() = default;
    explicit Iter(PDECharIterator at) : at_(at) {}
    Iter(const Iter&) = delete;
    Iter& operator=(const Iter&) = delete;
    Iter(Iter&& other) noexcept : at_(other.at_) { other.at_ = nullptr; }
    Iter& operator=(Iter&& other) noexcept
    {
        std::swap(at_, other.at_);
        return *this;
    }
    ~Iter()
    {
        if (at_ != nullptr) {
            HFT_PDE_READ(Read(), HFTHandleRelease)(at_);
        }
    }
    PDECharIterator get() const { return at_; }
    PDECharIterator* out() { return &at_; }

private:
    PDECharIterator at_ = nullptr;
};

// A page handle from PDDocGetPage, released when it goes.
class PageHold {
public:
    PageHold(PDDoc doc, int32_t index)
    {
        Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, index, &page_), "PDDocGetPage");
    }
    PageHold(const PageHold&) = delete;
    PageHold& operator=(const PageHold&) = delete;
    ~PageHold()
    {
        if (page_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(page_);
        }
    }
    PDPage get() const { return page_; }

private:
    PDPage page_ = nullptr;
};

bool Same(const Iter& a, const Iter& b)
{
    PDBool equal = 0;
    Check(HFT_PDE_READ(Read(), PDECharIteratorEqual)(a.get(), b.get(), &equal), "PDECharIteratorEqual");
    return equal != 0;
}

int32_t PageOf(const Iter& at)
{
    int32_t page = 0;
    Check(HFT_PDE_READ(Read(), PDECharIteratorGetPageIndex)(at.get(), &page), "PDECharIteratorGetPageIndex");
    return page;
}

struct Box {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void Add(const PDEPoint& p)
    {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    void Add(const PDEQuad& quad)
    {
        for (const PDEPoint& p : quad.points) {
            Add(p);
        }
    }
};

// Hands each word from the word start `at` on to `visit`, while they lie on
// a page in [first, last]; stops at the end iterator. Gives the number of
// blocks of the last page walked.
int WalkWords(Iter at, const Iter& end, int32_t first, int32_t last, const std::function<void(const Word&)>& visit)
{
    const HFTTable read = Read();
    int32_t page = -1;
    int block = -1;
    int line = 0;
    Iter blockStart;
    Iter lineStart;
    // Two iterators stepped in turn, one a position ahead of the other,
    // rather than a new iterator made for every step; each word's walk ends
    // where the next word starts, so they carry on from one word to the next.
    Iter walk;
    Iter after;
    std::u16string text;
    while (!Same(at, end)) {
        const int32_t here = PageOf(at);
        if (here > last) {
            break;
        }
        Iter next;
        Check(HFT_PDE_READ(read, PDECharIteratorGetNextWord)(at.get(), next.out()), "PDECharIteratorGetNextWord");
        if (here < first) {
            at = std::move(next);
            continue;
        }
        Iter thisLine;
        Check(HFT_PDE_READ(read, PDECharIteratorGetLineStart)(at.get(), thisLine.out()), "PDECharIteratorGetLineStart");
        // A word of the line before is in its block too: the block's start
        // is asked for only when the line changes.
        if (here != page || !Same(thisLine, lineStart)) {
            Iter thisBlock;
            Check(HFT_PDE_READ(read, PDECharIteratorGetBlockStart)(at.get(), thisBlock.out()),
                "PDECharIteratorGetBlockStart");
            if (here != page) {
                page = here;
                block = 0;
                line = 0;
            } else if (!Same(thisBlock, blockStart)) {
                ++block;
                line = 0;
            } else {
                ++line;
            }
            blockStart = std::move(thisBlock);
            lineStart = std::move(thisLine);
        }

        // The word's characters, then its separator as the last position
        // before the next word.
        text.clear();
        Box box;
        if (walk.get() == nullptr || !Same(walk, at) || !Same(after, at)) {
            walk = Iter();
            Check(HFT_PDE_READ(read, PDECharIteratorClone)(at.get(), walk.out()), "PDECharIteratorClone");
            after = Iter();
            Check(HFT_PDE_READ(read, PDECharIteratorClone)(at.get(), after.out()), "PDECharIteratorClone");
        }
        while (true) {
            Check(HFT_PDE_READ(read, PDECharIteratorIncrement)(after.get()), "PDECharIteratorIncrement");
            if (Same(after, next) || Same(after, end)) {
                break;
            }
            // The glyph's whole text: a ligature gives every letter.
            char16_t units[16];
            uint32_t count = 0;
            Check(HFT_PDE_READ(read, PDECharIteratorGetText)(walk.get(), units, 16, &count), "PDECharIteratorGetText");
            PDEQuad quad{};
            Check(HFT_PDE_READ(read, PDECharIteratorGetCharQuad)(walk.get(), &quad), "PDECharIteratorGetCharQuad");
            text.append(units, count);
            box.Add(quad);
            Check(HFT_PDE_READ(read, PDECharIteratorIncrement)(walk.get()), "PDECharIteratorIncrement");
        }
        // The separator's position: one more step brings the walk to where
        // the other iterator waits, the next word's start.
        Check(HFT_PDE_READ(read, PDECharIteratorIncrement)(walk.get()), "PDECharIteratorIncrement");
        // A word of glyphs without text (a symbol font's marks) reads as
        // spaces alone and is no word.
        if (text.find_first_not_of(u' ') != std::u16string::npos) {
            visit(Word{page, block, line, box.x0, box.y0, box.x1, box.y1, charsetkit::Utf8Replacing(text)});
        }
        at = std::move(next);
    }
    return block + 1;
}

// The words of the text drawn inside the forms of a page's content. A form
// keeps its text as text blocks of its own, in its own space, which the
// page's blocks (and so the character iterator) leave out; a reader sees
// it where each use draws it. Each use of a form gives its blocks' words,
// placed on the page, after the page's own words: each block a block of
// the page, and of its words only those that meet the visible box (as the
// page's own glyphs are cut to it).
class FormWords {
public:
    FormWords(int32_t page, int block, const SLRectF& visible, const std::function<void(const Word&)>& visit)
        : page_(page), block_(block), visible_(visible), visit_(visit)
    {
    }

    void Walk(PDEContent content, const Matrix& outer, int depth)
    {
        const HFTTable read = Read();
        int32_t count = 0;
        Check(HFT_PDE_READ(read, PDEContentGetNumElems)(content, &count), "PDEContentGetNumElems");
        for (int32_t i = 0; i < count; ++i) {
            Held<PDEElement> element;
            Check(HFT_PDE_READ(read, PDEContentGetElem)(content, i, &element), "PDEContentGetElem");
            int32_t type = 0;
            Check(HFT_PDE_READ(read, PDEElementGetType)(element, &type), "PDEElementGetType");
            if (type == PDE_ELEMENT_MARKED_CONTENT) {
                Held<PDEContent> children;
                Check(HFT_PDE_READ(read, PDEMarkedContentGetContent)(element, &children), "PDEMarkedContentGetContent");
                if (children.handle != nullptr && depth < kDepth) {
                    Walk(children, outer, depth + 1);
                }
            } else if (type == PDE_ELEMENT_IMAGE) {
                Form(element, outer, depth);
            }
        }
    }

private:
    // Forms within forms as deep, and as many uses of forms a page, as the
    // drawing follows them.
    static constexpr int kDepth = 32;
    static constexpr int64_t kUses = 50000;

    void Form(PDEElement use, const Matrix& outer, int depth)
    {
        // A page whose forms each draw the next form twice would take
        // 2^depth uses: as the page's drawing does, a page's walk stops after
        // this many uses of forms.
        if (++uses_ > kUses) {
            return;
        }
        const HFTTable read = Read();
        Held<PDEXObject> xobject;
        int32_t subtype = PDE_XOBJECT_OTHER;
        if (HFT_PDE_READ(read, PDEImageGetXObject)(use, &xobject) != PD_OK || xobject.handle == nullptr
            || HFT_PDE_READ(read, PDEXObjectGetSubtype)(xobject, &subtype) != PD_OK || subtype != PDE_XOBJECT_FORM) {
            return;
        }
        PDEMatrix m{};
        Check(HFT_PDE_READ(read, PDEElementGetMatrix)(use, &m), "PDEElementGetMatrix");
        PDEMatrix formMatrix{};
        Check(HFT_PDE_READ(read, PDEFormGetMatrix)(xobject, &formMatrix), "PDEFormGetMatrix");
        const Matrix inside = Matrix::From(formMatrix).Then(Matrix::From(m)).Then(outer);
        inside_ = inside;
        int32_t blocks = 0;
        Check(HFT_PDE_READ(read, PDEFormGetNumTextBlocks)(xobject, &blocks), "PDEFormGetNumTextBlocks");
        for (int32_t b = 0; b < blocks; ++b) {
            Held<PDETextBlock> block;
            Check(HFT_PDE_READ(read, PDEFormGetTextBlock)(xobject, b, &block), "PDEFormGetTextBlock");
            found_ = false;
            Check(HFT_PDE_READ(read, PDETextBlockEnumWords)(block, &FormWords::OnWord, this), "PDETextBlockEnumWords");
            if (found_) {
                ++block_;
            }
        }
        Held<PDEContent> content;
        Check(HFT_PDE_READ(read, PDEFormGetContent)(xobject, &content), "PDEFormGetContent");
        if (content.handle != nullptr && depth < kDepth) {
            Walk(content, inside, depth + 1);
        }
    }

    static PDBool ZURA_STDCALL OnWord(const char16_t* text, uint32_t length, int32_t line, const PDEQuad* quad,
        void* data)
    {
        auto& self = *static_cast<FormWords*>(data);
        Box box;
        for (const PDEPoint& corner : quad->points) {
            const Point on = self.inside_.Map(corner.x, corner.y);
            box.Add(PDEPoint{static_cast<float>(on.x), static_cast<float>(on.y)});
        }
        const SLRectF& visible = self.visible_;
        if (box.x0 <= visible.right && visible.left <= box.x1 && box.y0 <= visible.top && visible.bottom <= box.y1) {
            self.visit_(Word{self.page_, self.block_, line, box.x0, box.y0, box.x1, box.y1,
                charsetkit::Utf8Replacing(std::u16string_view(text, length))});
            self.found_ = true;
        }
        return 1;
    }

    int32_t page_;
    int block_;
    SLRectF visible_;
    const std::function<void(const Word&)>& visit_;
    Matrix inside_;
    bool found_ = false;
    int64_t uses_ = 0;
};

} // namespace

void ForEachWord(const Document& document, int32_t first, int32_t last, FormText forms,
    const std::function<void(const Word&)>& visit)
{
    const HFTTable read = Read();
    Iter end;
    Check(HFT_PDE_READ(read, PDPageGetCharIteratorAtEndDoc)(document.get(), end.out()),
        "PDPageGetCharIteratorAtEndDoc");
    for (int32_t index = std::max(first, 0); index <= last; ++index) {
        // A page at a time: the page's handle goes once its words are handed
        // on, and with the last handle the core lets the page's text go, so
        // that a walk of a long document holds one page's text rather than
        // every page's. The walk of the page ends where the next page's
        // words begin.
        const PageHold page(document.get(), index);
        int32_t blocks = 0;
        Check(HFT_PDE_READ(read, PDPageGetNumTextBlocks)(page.get(), &blocks), "PDPageGetNumTextBlocks");
        int walked = 0;
        if (blocks != 0) {
            Iter begin;
            Check(HFT_PDE_READ(read, PDPageGetCharIteratorAtBeginPage)(page.get(), begin.out()),
                "PDPageGetCharIteratorAtBeginPage");
            walked = WalkWords(std::move(begin), end, index, index, visit);
        }
        if (forms == FormText::Left) {
            continue;
        }
        SLRectF visible{};
        Check(HFT_DOCGRAPH(Docgraph(), PDPageGetCropBox)(page.get(), &visible), "PDPageGetCropBox");
        Held<PDEContent> content;
        Check(HFT_PDE_READ(read, PDPageGetReadOnlyContent)(page.get(), &content), "PDPageGetReadOnlyContent");
        if (content.handle != nullptr) {
            FormWords(index, walked, visible, visit).Walk(content, Matrix{}, 0);
        }
    }
}

int RunWords(const zura::Invocation& invocation)
{
    const std::vector<std::string>& positional = invocation.arguments;
    Document document(positional[0], invocation.Password());
    const int32_t count = document.PageCount();
    int32_t first = 0;
    int32_t last = count - 1;
    if (positional[1] != "all") {
        // PAGE, or FIRST-LAST: the words of those pages in one walk.
        const std::string& pages = positional[1];
        const size_t dash = pages.find('-');
        const auto number = [&pages](const std::string& text) {
            int32_t value = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
                throw UsageError("not a page number: " + pages);
            }
            return value - 1;
        };
        first = number(pages.substr(0, dash));
        last = dash == std::string::npos ? first : number(pages.substr(dash + 1));
        if (dash != std::string::npos && first > last) {
            throw UsageError("not a page range: " + pages);
        }
        if (first < 0 || last >= count) {
            throw ProbeError("the document has " + std::to_string(count) + " pages");
        }
    }
    std::string out;
    ForEachWord(document, first, last, FormText::Left, [&out](const Word& word) {
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "%d %d %d %.2f %.2f %.2f %.2f ", word.page + 1, word.block, word.line,
            word.x0, word.y0, word.x1, word.y1);
        out += numbers;
        out += word.text;
        out += '\n';
        if (out.size() > 65536) {
            std::cout << out;
            out.clear();
        }
    });
    std::cout << out;
    return 0;
}

} // namespace docprobe
