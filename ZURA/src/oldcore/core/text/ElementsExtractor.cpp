#include "text/ElementsExtractor.h"

#include "base/Matrix.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"

#include <algorithm>
#include <vector>

namespace Core {

namespace {

bool Meets(const Math::Rectangle& a, const Math::Rectangle& b)
{
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// Per symbol: whether its box meets the visible box. Text that peers drop
// as off the page lies wholly outside it. A horizontal glyph's box is its
// advance between the font's descent and ascent; a vertical glyph's is its
// advance down the column, one em wide about the column's middle; both go
// through the element matrix.
std::vector<bool> SymbolsInside(const CPhrase& phrase, const Math::Rectangle& visible)
{
    const auto& symbols = phrase.GetSymbols();
    const CText_State& state = phrase.GetTextState();
    const auto& font = state.font.font;
    const float size = state.font.size;
    const bool vertical = font && font->IsVertical();
    const float low = vertical ? -size / 2 : font ? font->GetDescent() * size : 0;
    const float high = vertical ? size / 2 : font ? font->GetAscent() * size : 0;
    const Math::Matrix& m = phrase.GetMatrix();
    std::vector<bool> inside;
    inside.reserve(symbols.size());
    float along = 0;
    for (const auto& symbol : symbols) {
        const float next = along + (vertical ? CSymbol::GetDisplacement(state, symbol).second : symbol.xAdvance);
        const float from = std::min(along, next), to = std::max(along, next);
        Math::Tetragon corners(vertical ? Math::Rectangle(low, from, high, to) : Math::Rectangle(from, low, to, high));
        m.TransformTetragon(corners);
        inside.push_back(Meets(corners.GetBoundingRect(), visible));
        along = next;
    }
    return inside;
}

// The pieces of the phrase whose glyphs meet the visible box, split off in
// its text object; the pieces outside stay in the content, in no run.
std::vector<std::shared_ptr<CPhrase>> VisiblePieces(std::shared_ptr<CPhrase> phrase, const Math::Rectangle& visible)
{
    const std::vector<bool> inside = SymbolsInside(*phrase, visible);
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
