#include "text/PhrasesStoreWrapper.h"

#include "content/Phrase.h"

#include <algorithm>
#include <cmath>

namespace Core {

namespace {

// Rounded to 0.1, half away from zero.
float RoundToTenth(double value)
{
    return static_cast<float>(std::round(value / 0.1) * 0.1);
}

Math::Rectangle ShrinkVertically(const Math::Rectangle& box)
{
    const float cut = (box.y2 - box.y1) * 0.1f;
    return {box.x1, box.y1 + cut, box.x2, box.y2 - cut};
}

void UniteAscending(Math::Rectangle& box, const Math::Rectangle& other)
{
    box.x1 = std::min(box.x1, other.x1);
    box.y1 = std::min(box.y1, other.y1);
    box.x2 = std::max(box.x2, other.x2);
    box.y2 = std::max(box.y2, other.y2);
}

} // namespace

TextOrientationKey TextOrientationKey::FromMatrix(float a, float b, float c, float d)
{
    TextOrientationKey key;
    const double t = std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b);
    if (!(t > 0) || !std::isfinite(t))
        return key;
    const double ax = a / t, bx = b / t;
    const double k = d * ax - c * bx;
    if (k == 0 || !std::isfinite(k))
        return key;
    const double angle = std::atan2(bx, ax) * 180.0 / 3.14159265358979323846;
    const double shear = (c + d - (ax - bx) * k) / k * (ax + bx);
    if (!std::isfinite(angle) || !std::isfinite(shear))
        return key;
    key.angle = RoundToTenth(angle);
    key.shear = RoundToTenth(shear);
    key.mirrored = k < 0;
    return key;
}

float PhraseBaseline(const CPhrase& phrase)
{
    return phrase.GetRenderingMatrix().f;
}

float PhraseSpaceWidth(const CPhrase& phrase)
{
    const float space = phrase.GetSpaceVector().first;
    return space != 0 ? space : phrase.GetMaxSymbolWidth();
}

bool EndsWithSpace(const CPhrase& phrase)
{
    const auto& symbols = phrase.GetSymbols();
    return !symbols.empty() && symbols.back()->unicode == u' ';
}

bool IsSingleSpacePhrase(const CPhrase& phrase)
{
    const auto& symbols = phrase.GetSymbols();
    return symbols.size() == 1 && symbols.front()->unicode == u' ';
}

PhrasesStoreWrapper::~PhrasesStoreWrapper() = default;

Math::Rectangle PhrasesStoreWrapper::GetPhraseBox(const CPhrase& phrase) const
{
    return phrase.GetLocalBBox();
}

bool PhrasesStoreWrapper::CanAppend(const CPhrase& phrase) const
{
    if (m_phrases.empty())
        return true;
    const Math::Rectangle box = GetPhraseBox(phrase);
    const float runHeight = m_box.y2 - m_box.y1;
    const float phraseHeight = box.y2 - box.y1;
    if (std::fabs(PhraseBaseline(phrase) - m_firstBaseline) > 0.1f * std::min(runHeight, phraseHeight))
        return false;
    if (!(box.y1 > m_box.y1 - 0.2f * runHeight && box.y2 < m_box.y2 + 0.2f * runHeight))
        return false;
    const float s = PhraseSpaceWidth(phrase);
    const float e = EndsWithSpace(phrase) ? 0 : s;
    if (!(box.x1 > m_box.x2 - s && box.x1 < m_box.x2 + s + e))
        return false;
    return !(box.x2 < m_box.x2);
}

void PhrasesStoreWrapper::Add(std::shared_ptr<CPhrase> phrase)
{
    const Math::Rectangle box = GetPhraseBox(*phrase);
    const float baseline = PhraseBaseline(*phrase);
    if (m_phrases.empty()) {
        m_box = box;
        m_firstBaseline = m_minBaseline = m_maxBaseline = baseline;
    } else {
        UniteAscending(m_box, box);
        m_minBaseline = std::min(m_minBaseline, baseline);
        m_maxBaseline = std::max(m_maxBaseline, baseline);
    }
    m_previousWidth = m_lastWidth;
    m_lastWidth = box.x2 - box.x1;
    m_text += phrase->GetUnicodeText();
    m_phrases.push_back(std::move(phrase));
}

bool PhrasesStoreWrapper::EndsWithMarker() const
{
    return m_phrases.size() >= 2 && IsSingleSpacePhrase(*m_phrases.back()) && 2 * m_lastWidth > m_previousWidth;
}

void PhrasesStoreWrapper::Close()
{
    Math::Rectangle accumulated{0, 0, 0, 0};
    bool leading = true;
    bool any = false;
    for (const auto& phrase : m_phrases) {
        const Math::Rectangle box = GetPhraseBox(*phrase);
        if (leading && IsSingleSpacePhrase(*phrase)) {
            const Math::Rectangle shrunk = ShrinkVertically(box);
            const bool thin = accumulated.x2 - accumulated.x1 < 0.0001f || accumulated.y2 - accumulated.y1 < 0.0001f;
            if (any && thin)
                UniteAscending(accumulated, shrunk);
            else
                accumulated = shrunk;
            any = true;
            continue;
        }
        if (leading) {
            accumulated = ShrinkVertically(box);
            leading = false;
            any = true;
            continue;
        }
        if (!IsSingleSpacePhrase(*phrase))
            UniteAscending(accumulated, box);
    }
    m_coreBox = ShrinkVertically(accumulated);
}

} // namespace Core
