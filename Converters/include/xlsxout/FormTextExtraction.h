// The text of a page for its free-text worksheet, read the way the Excel
// converter wants it: the text that form XObjects paint is read too, at the
// place the form puts it; a phrase is cut after a glyph whose spacing makes
// it much wider than the glyph itself (spaced-out or comb-style field text),
// so that such glyphs stand apart; and the pieces of a line are chained with
// the converter's own tolerances. The rest (runs, lines, paragraphs, blocks)
// is the core's text extraction.
//
//   Converter::FormAwarePageText text = Converter::CollectFormAwareText(page);
//   // text.blocks, valid while `text` lives
#pragma once

#include "converter/TablePrepass.h"

#include "base/Matrix.h"
#include "base/Point.h"
#include "content/PageElement.h"
#include "graphics/FormBudget.h"
#include "text/ElementsExtractor.h"
#include "text/PhrasesStoreWrapper.h"
#include "text/TextBlockAssembler.h"

#include <array>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Core {
class CPhrase;
class Page;
class PageElementSequence;
class TextBlock;
class TextObject;
class XObjectForm;
} // namespace Core

namespace Converter {

// A run of the form-aware page text: the converter's phrase-store wrapper.
class FormPhrasesStoreWrapper : public PhrasesStoreWrapper {
public:
    explicit FormPhrasesStoreWrapper(int wrapperId) : PhrasesStoreWrapper(wrapperId) {}
};

// Gathers the text objects of content into runs. Each text object is read
// as a copy placed in page space through the current transformation (the
// identity on the page itself), so that the content is left as it is and
// text that a form paints can be moved to where the form puts it.
class FormTextElementsExtractor : public Core::ElementsExtractor, public Core::PageElementVisitor {
public:
    FormTextElementsExtractor();
    ~FormTextElementsExtractor() override;

    void OnRunClosed(const std::shared_ptr<Core::PhrasesStoreWrapper>&) override {}
    std::shared_ptr<Core::PhrasesStoreWrapper> CreateStore() override;
    void VisitTextObject(const std::shared_ptr<Core::TextObject>& element) override;
    // A phrase outside a text object is not read.
    void VisitPhrase(const std::shared_ptr<Core::PageElement>&) override {}

    Core::TextOrientationMap& GetRuns() { return runs_; }
    const Math::Matrix& GetCurrentMatrix() const { return currentMatrix_; }
    // The copies the runs' phrases belong to; they must outlive whatever is
    // built from the runs.
    std::vector<std::shared_ptr<Core::TextObject>> TakeTextObjects();

protected:
    // Called with the page-space copy of each text object before its
    // phrases go to the runs.
    virtual void PrepareTextObject(Core::TextObject&) {}

    Math::Matrix currentMatrix_;

private:
    Core::TextOrientationMap runs_;
    std::vector<std::shared_ptr<Core::TextObject>> textObjects_;
    int storeNumber_ = 0;
};

// The Excel converter's variant: reads form XObjects, splits phrases at wide
// glyphs and refuses to join a phrase after or before one, and chains the
// runs of a line with the searches below.
class FormTextElementsExtractorForExcel : public FormTextElementsExtractor {
public:
    // The slot of XObject painting elements: a form's own content is read
    // under the form's matrix and the transformation it is painted with.
    void VisitRasterImage(const std::shared_ptr<Core::PageElement>& element) override { VisitFormXObject(element); }
    // A form that is already being read further out on the chain (it paints
    // itself, directly or through others) is not read again, and every use
    // of a form spends the page's budget of forms.
    void VisitFormXObject(const std::shared_ptr<Core::PageElement>& element);

    // The join test of the runs: the phrases' own test first, then the
    // core's.
    bool CanAppend(const Core::PhrasesStoreWrapper& run, const Core::CPhrase& phrase) override;

    // Whether `later` may follow `earlier` in one run: not after a space
    // that advances more than three times its width or another glyph that
    // advances more than twice its width, nor before such a space.
    static bool CanJoinPhrases(const Core::CPhrase& earlier, const Core::CPhrase& later);
    // The phrase's last glyph moves the pen on by more than twice its width.
    static bool EndsWithWideGap(const Core::CPhrase& phrase);
    static bool EndsWithWideGap(const Core::PhrasesStoreWrapper& run);
    // The run that continues a line to the left of its start point (the
    // line's left edge on its baseline), among candidates sorted by left
    // edge: its index, -1 for none.
    static int FindPreviousPhrase(const Math::Point& start, const Core::TextRunList& candidates);
    // The run that continues a line to the right of its end point: its
    // index, -1 for none.
    static int FindNextPhrase(const Math::Point& end, const Core::TextRunList& candidates);

    // The blocks of the runs gathered so far, built by the core's assembler
    // with the searches above; the runs are used up.
    std::vector<std::shared_ptr<Core::TextBlock>> BuildTextBlocks();

protected:
    void PrepareTextObject(Core::TextObject& copy) override;

private:
    Core::FormBudget forms_;
    // The forms read so far with the matrix they were read under: a form
    // painted again at the same place shows the same text, read once
    // (forms that paint the next one twice, 40 deep, read 40 forms).
    std::set<std::pair<const void*, std::array<float, 6>>> read_;
};

// The text of one page with the blocks built from it.
struct FormAwarePageText {
    // The copies the blocks' phrases belong to.
    std::vector<std::shared_ptr<Core::TextObject>> textObjects;
    std::vector<std::shared_ptr<Core::TextBlock>> blocks;
};

FormAwarePageText CollectFormAwareText(const Core::PageElementSequence& content);
// The page's content read under its read lock; nothing for a page without
// content.
FormAwarePageText CollectFormAwareText(const std::shared_ptr<Core::Page>& page);

} // namespace Converter
