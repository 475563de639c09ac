#include "xlsxout/FormTextExtraction.h"

#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "graphics/XObject.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <algorithm>
#include <cmath>

namespace Converter {

namespace {

// Beyond these multiples of its own width a glyph's advance is a gap rather
// than spacing: more than three widths after (or before) a space, more than
// two after any other glyph.
constexpr float kWideSpace = 3;
constexpr float kWideGlyph = 2;
// Page-space slack of the neighbour searches.
constexpr float kSearchSlack = 3.0f;

bool IsSpaceGlyph(const Core::CSymbol& symbol)
{
    return symbol.IsSingleSpace();
}

// The glyph's advance beyond `factor` times its natural width (the glyph's
// width at the font size, horizontally scaled, without any spacing). The
// advance has the character spacing, and the word spacing of a space, in
// it; in vertical writing it is the vertical displacement. Text set with a
// negative size or scale compares its magnitudes.
bool AdvancesBeyond(const Core::CPhrase& phrase, const Core::CSymbol& symbol, float factor)
{
    const Core::CText_State& state = phrase.GetTextState();
    float natural = symbol.width * state.font.size * state.horizontalScale / 100;
    float advance = symbol.xAdvance;
    if (state.font.font && state.font.font->IsVertical()) {
        advance = std::fabs(symbol.yAdvance);
        natural = std::fabs(natural);
    } else if (natural < 0) {
        natural = -natural;
        advance = -advance;
    }
    return advance > factor * natural;
}

// Whether a glyph that ends one piece of text may be followed by a glyph
// that starts the next in one run.
bool GlyphsJoin(const Core::CPhrase& earlier, const Core::CSymbol* last, const Core::CPhrase& later,
    const Core::CSymbol* first)
{
    if (last && AdvancesBeyond(earlier, *last, IsSpaceGlyph(*last) ? kWideSpace : kWideGlyph))
        return false;
    return !(first && IsSpaceGlyph(*first) && AdvancesBeyond(later, *first, kWideSpace));
}

size_t GlyphCount(const Core::PhrasesStoreWrapper& run)
{
    size_t count = 0;
    for (const auto& phrase : run.GetPhrases())
        count += phrase->GetSymbols().size();
    return count;
}

// The width of one glyph of the run on average.
float AverageGlyphWidth(const Core::PhrasesStoreWrapper& run)
{
    const Math::Rectangle& box = run.GetBox();
    return std::fabs(box.x2 - box.x1) / static_cast<float>(GlyphCount(run) + 1);
}

// The space a neighbour search allows beside a run: the width of a space
// in its last phrase's font (its widest glyph when the font has none), and
// that once more unless the run ends in a space.
void RunSpacing(const Core::PhrasesStoreWrapper& run, float& space, float& extra)
{
    const Core::CPhrase& last = *run.GetLastPhrase();
    space = Core::PhraseSpaceWidth(last);
    const auto& symbols = last.GetSymbols();
    extra = !symbols.empty() && IsSpaceGlyph(symbols.back()) ? 0 : space;
}

float SquaredDistance(const Math::Point& a, float x, float y)
{
    const float dx = a.x - x;
    const float dy = a.y - y;
    return dx * dx + dy * dy;
}

// The core's assembly of lines, paragraphs and blocks with the Excel
// converter's neighbour searches.
class FormTextBlockAssembler : public Core::TextBlockAssembler {
public:
    int FindLeftNeighbour(const Core::TextExtractionLine& line, const Core::TextRunList& candidates) const override
    {
        return FormTextElementsExtractorForExcel::FindPreviousPhrase({line.box.x1, line.baseline}, candidates);
    }
    // A line whose last phrase ends in a wide gap grows no further right.
    int FindRightNeighbour(const Core::TextExtractionLine& line, const Core::TextRunList& candidates) const override
    {
        if (!line.phrases.empty() && FormTextElementsExtractorForExcel::EndsWithWideGap(*line.phrases.back()))
            return -1;
        return FormTextElementsExtractorForExcel::FindNextPhrase({line.box.x2, line.baseline}, candidates);
    }
};

} // namespace

// --- FormTextElementsExtractor -------------------------------------------------------

FormTextElementsExtractor::FormTextElementsExtractor() = default;

FormTextElementsExtractor::~FormTextElementsExtractor() = default;

std::shared_ptr<Core::PhrasesStoreWrapper> FormTextElementsExtractor::CreateStore()
{
    return std::make_shared<FormPhrasesStoreWrapper>(storeNumber_);
}

void FormTextElementsExtractor::VisitTextObject(const std::shared_ptr<Core::TextObject>& element)
{
    auto copy = std::make_shared<Core::TextObject>(nullptr);
    for (const auto& child : element->GetChildren()) {
        if (child->GetType() != Core::PageElementType::Phrase)
            continue;
        auto phrase = std::make_shared<Core::CPhrase>(static_cast<const Core::CPhrase&>(*child));
        phrase->SetParent(copy.get());
        phrase->GetMatrix() = phrase->GetMatrix() * currentMatrix_;
        // The clip is in the space of the content that drew the text.
        if (phrase->GetGraphicsState().clip)
            phrase->ChangeGraphicsState().clip.reset();
        copy->Add(std::move(phrase));
    }
    if (copy->GetChildren().empty())
        return;
    PrepareTextObject(*copy);
    ++storeNumber_;
    ProcessTextObject(*copy, runs_);
    textObjects_.push_back(std::move(copy));
}

std::vector<std::shared_ptr<Core::TextObject>> FormTextElementsExtractor::TakeTextObjects()
{
    return std::move(textObjects_);
}

// --- FormTextElementsExtractorForExcel -----------------------------------------------

void FormTextElementsExtractorForExcel::VisitFormXObject(const std::shared_ptr<Core::PageElement>& element)
{
    if (!element || element->GetType() != Core::PageElementType::RasterImage)
        return;
    const auto& use = static_cast<const Core::RasterImage&>(*element);
    const std::shared_ptr<Core::XObjectForm> form = std::dynamic_pointer_cast<Core::XObjectForm>(use.GetXObject());
    if (!form || !form->GetContent())
        return;
    const Math::Matrix inner = form->GetMatrix() * use.GetMatrix() * currentMatrix_;
    if (!read_.insert({form.get(), {inner.a, inner.b, inner.c, inner.d, inner.e, inner.f}}).second)
        return;
    const Core::FormBudget::Scope open(forms_, form.get());
    if (!open.Entered())
        return;
    // Kept rather than undone with the inverse: a form may flatten its
    // content with a matrix that has none.
    const Math::Matrix outer = currentMatrix_;
    currentMatrix_ = inner;
    VisitSequence(form->GetContent());
    currentMatrix_ = outer;
}

bool FormTextElementsExtractorForExcel::CanAppend(const Core::PhrasesStoreWrapper& run, const Core::CPhrase& phrase)
{
    if (!run.IsEmpty() && !CanJoinPhrases(*run.GetLastPhrase(), phrase))
        return false;
    return FormTextElementsExtractor::CanAppend(run, phrase);
}

bool FormTextElementsExtractorForExcel::CanJoinPhrases(const Core::CPhrase& earlier, const Core::CPhrase& later)
{
    const auto& before = earlier.GetSymbols();
    const auto& after = later.GetSymbols();
    return GlyphsJoin(earlier, before.empty() ? nullptr : &before.back(), later,
        after.empty() ? nullptr : &after.front());
}

bool FormTextElementsExtractorForExcel::EndsWithWideGap(const Core::CPhrase& phrase)
{
    const auto& symbols = phrase.GetSymbols();
    return !symbols.empty() && AdvancesBeyond(phrase, symbols.back(), kWideGlyph);
}

bool FormTextElementsExtractorForExcel::EndsWithWideGap(const Core::PhrasesStoreWrapper& run)
{
    return !run.IsEmpty() && EndsWithWideGap(*run.GetLastPhrase());
}

int FormTextElementsExtractorForExcel::FindPreviousPhrase(const Math::Point& start, const Core::TextRunList& candidates)
{
    int best = -1;
    float bestDistance = 0;
    const float x = start.x;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Core::PhrasesStoreWrapper& run = *candidates[i];
        if (run.IsEmpty() || EndsWithWideGap(run))
            break;
        const float right = run.GetBox().x2;
        if (right - kSearchSlack > x)
            break;
        if (!(x - 3 * AverageGlyphWidth(run) <= right))
            continue;
        float s = 0;
        float e = 0;
        RunSpacing(run, s, e);
        if (!(x - 2 * s - e < right && right < x + s))
            continue;
        const float distance = SquaredDistance(start, right, run.GetFirstBaseline());
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

int FormTextElementsExtractorForExcel::FindNextPhrase(const Math::Point& end, const Core::TextRunList& candidates)
{
    int best = -1;
    float bestDistance = 0;
    const float x = end.x;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Core::PhrasesStoreWrapper& run = *candidates[i];
        if (run.IsEmpty() || EndsWithWideGap(run))
            break;
        const Math::Rectangle& box = run.GetBox();
        if (box.x2 < x)
            continue;
        const float left = box.x1;
        if (x + 3 * AverageGlyphWidth(run) < left)
            break;
        if (!(x - kSearchSlack <= left))
            continue;
        float s = 0;
        float e = 0;
        RunSpacing(run, s, e);
        if (!(x - s < left))
            continue;
        if (2 * s + x + e < left)
            break;
        const float distance = SquaredDistance(end, left, run.GetFirstBaseline());
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void FormTextElementsExtractorForExcel::PrepareTextObject(Core::TextObject& copy)
{
    // A cut moves the glyphs after it into a new phrase right after the
    // phrase, which the walk then reaches.
    for (size_t i = 0; i < copy.GetChildren().size(); ++i) {
        const auto phrase = std::static_pointer_cast<Core::CPhrase>(copy.GetChildren()[i]);
        const auto& symbols = phrase->GetSymbols();
        for (size_t k = 0; k + 1 < symbols.size(); ++k) {
            if (!GlyphsJoin(*phrase, &symbols[k], *phrase, &symbols[k + 1])) {
                copy.SplitPhrase(static_cast<int>(k + 1), phrase);
                break;
            }
        }
    }
}

std::vector<std::shared_ptr<Core::TextBlock>> FormTextElementsExtractorForExcel::BuildTextBlocks()
{
    std::vector<std::shared_ptr<Core::TextBlock>> blocks;
    FormTextBlockAssembler assembler;
    assembler.AssembleTextBlocks(blocks, GetRuns(), nullptr);
    GetRuns().clear();
    return blocks;
}

// --- the page text -------------------------------------------------------------------

FormAwarePageText CollectFormAwareText(const Core::PageElementSequence& content)
{
    FormTextElementsExtractorForExcel extractor;
    for (const auto& child : content.GetChildren())
        if (child)
            extractor.Visit(child);
    FormAwarePageText text;
    text.blocks = extractor.BuildTextBlocks();
    text.textObjects = extractor.TakeTextObjects();
    return text;
}

FormAwarePageText CollectFormAwareText(const std::shared_ptr<Core::Page>& page)
{
    if (!page)
        return {};
    Core::SequenceReadLock content(page);
    if (!content.Get())
        return {};
    return CollectFormAwareText(*content.Get());
}

} // namespace Converter
