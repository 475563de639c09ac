#include "text/ElementsExtractor.h"

#include "base/Matrix.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Core {

namespace {

bool Meets(const Math::Rectangle& a, const Math::Rectangle& b)
{
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// The glyphs of a phrase as boxes in its text space. A horizontal glyph's
// box is its advance between the font's descent and ascent; a vertical
// glyph's is its advance down the column, one em wide about the column's
// middle; both go through the element matrix.
class GlyphBoxes {
public:
    explicit GlyphBoxes(const CPhrase& phrase) : phrase_(phrase)
    {
        const CText_State& state = phrase.GetTextState();
        const auto& font = state.font.font;
        const float size = state.font.size;
        vertical_ = font && font->IsVertical();
        low_ = vertical_ ? -size / 2 : font ? font->GetDescent() * size : 0;
        high_ = vertical_ ? size / 2 : font ? font->GetAscent() * size : 0;
    }

    // Calls visit(from, to) with each glyph's span along the line.
    template <typename Visit>
    void ForEachSpan(Visit&& visit) const
    {
        const CText_State& state = phrase_.GetTextState();
        float along = 0;
        for (const auto& symbol : phrase_.GetSymbols()) {
            const float next = along + (vertical_ ? CSymbol::GetDisplacement(state, symbol).second : symbol.xAdvance);
            visit(std::min(along, next), std::max(along, next));
            along = next;
        }
    }

    // The box on the page of the span.
    Math::Rectangle PageBox(float from, float to) const
    {
        Math::Tetragon corners(vertical_ ? Math::Rectangle(low_, from, high_, to)
                                         : Math::Rectangle(from, low_, to, high_));
        phrase_.GetMatrix().TransformTetragon(corners);
        return corners.GetBoundingRect();
    }

private:
    const CPhrase& phrase_;
    bool vertical_ = false;
    float low_ = 0;
    float high_ = 0;
};

// Per symbol: whether its box meets the visible box. Text that peers drop
// as off the page lies wholly outside it.
std::vector<bool> SymbolsInside(const GlyphBoxes& glyphs, std::size_t count, const Math::Rectangle& visible)
{
    std::vector<bool> inside;
    inside.reserve(count);
    glyphs.ForEachSpan([&](float from, float to) { inside.push_back(Meets(glyphs.PageBox(from, to), visible)); });
    return inside;
}

// Whether the box of all the glyphs lies within the visible box, so that
// each glyph's box meets it: the page maps a span inside another into a box
// inside the other's, in floating point too (each coordinate grows with the
// span's ends). Most text lies well inside the page, and a glyph at a time
// is what text extraction would pay for every glyph.
bool AllInside(const GlyphBoxes& glyphs, const Math::Rectangle& visible)
{
    bool any = false;
    float first = 0, last = 0;
    glyphs.ForEachSpan([&](float from, float to) {
        first = any ? std::min(first, from) : from;
        last = any ? std::max(last, to) : to;
        any = true;
    });
    if (!any)
        return false;
    const Math::Rectangle box = glyphs.PageBox(first, last);
    // A finite box leaves no glyph a box of infinities or NaNs, which meets
    // nothing.
    for (float value : {box.x1, box.y1, box.x2, box.y2}) {
        if (!std::isfinite(value))
            return false;
    }
    return visible.x1 <= box.x1 && box.x2 <= visible.x2 && visible.y1 <= box.y1 && box.y2 <= visible.y2;
}

// The pieces of the phrase whose glyphs meet the visible box, split off in
// its text object; the pieces outside stay in the content, in no run.
std::vector<std::shared_ptr<CPhrase>> VisiblePieces(std::shared_ptr<CPhrase> phrase, const Math::Rectangle& visible)
{
    const GlyphBoxes glyphs(*phrase);
    if (AllInside(glyphs, visible))
        return {std::move(phrase)};
    const std::vector<bool> inside = SymbolsInside(glyphs, phrase->GetSymbols().size(), visible);
    const bool all = std::all_of(inside.begin(), inside.end(), [](bool in) { return in; });
    if (all)
        return {std::move(phrase)};
    if (std::none_of(inside.begin(), inside.end(), [](bool in) { return in; }))
        return {};
    TextObject* parent = phrase->GetParent();
    if (!parent) {
        // Nothing to split in: the phrase counts as visible.
        return {std::move(phrase)};
    }
    // A piece of every stretch of glyphs inside or outside.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < inside.size(); ++i) {
        if (inside[i] != inside[i - 1])
            cuts.push_back(i);
    }
    std::vector<std::shared_ptr<CPhrase>> tails = parent->SplitPhraseAt(phrase, cuts);
    std::vector<std::shared_ptr<CPhrase>> pieces;
    if (inside.front())
        pieces.push_back(std::move(phrase));
    for (std::size_t k = 0; k < tails.size(); ++k) {
        if (inside[cuts[k]])
            pieces.push_back(std::move(tails[k]));
    }
    return pieces;
}

} // namespace

ElementsExtractor::~ElementsExtractor() = default;

bool ElementsExtractor::CanAppend(const PhrasesStoreWrapper& run, const CPhrase& phrase)
{
    return run.CanAppend(phrase);
}

std::shared_ptr<PhrasesStoreWrapper> ElementsExtractor::CreateStore()
{
    return std::make_shared<PhrasesStoreWrapper>();
}

bool ElementsExtractor::IsExcluded(const CPhrase&)
{
    return false;
}

void ElementsExtractor::CloseRun(std::shared_ptr<PhrasesStoreWrapper>& run, const TextOrientationKey& key,
    TextOrientationMap& map)
{
    if (run->IsEmpty())
        return;
    run->Close();
    map[key].push_back(run);
    OnRunClosed(run);
    run = CreateStore();
}

void ElementsExtractor::ProcessTextObject(const TextObject& textObject, TextOrientationMap& map)
{
    std::vector<std::shared_ptr<CPhrase>> phrases;
    // A copy of the children: cutting phrases to the visible box splits
    // them in the text object.
    const PageElementList children = textObject.GetChildren();
    for (const auto& child : children) {
        if (child->GetType() != PageElementType::Phrase)
            continue;
        auto phrase = std::static_pointer_cast<CPhrase>(child);
        if (IsExcluded(*phrase) || phrase->GetSymbols().empty())
            continue;
        if (!visible_) {
            phrases.push_back(std::move(phrase));
            continue;
        }
        for (auto& piece : VisiblePieces(std::move(phrase), *visible_))
            phrases.push_back(std::move(piece));
    }
    std::shared_ptr<PhrasesStoreWrapper> run = CreateStore();
    TextOrientationKey previous;
    for (auto& phrase : phrases) {
        const TextOrientationKey key = TextOrientationKey::OfPhrase(*phrase);
        if (run->IsEmpty() || !(key == previous) || !CanAppend(*run, *phrase))
            CloseRun(run, previous, map);
        run->Add(std::move(phrase));
        previous = key;
        if (run->EndsWithMarker())
            CloseRun(run, key, map);
    }
    CloseRun(run, previous, map);
}

} // namespace Core
