#include "word/FontMetricsCorrector.h"

#include "converter/FontRepository.h"

#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/SystemFonts.h"

#include <algorithm>
#include <cmath>

namespace Converter {

namespace {

// Metrics closer than this (thousandths of the em) are the same.
constexpr float kMatchTolerance = 1;

bool IsBlank(const Core::CPhrase& phrase)
{
    const std::u16string text = phrase.GetUnicodeText();
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

} // namespace

void ApplyMetrics(Math::Rectangle& box, const FontMetrics& metrics)
{
    if (metrics.matches)
        return;
    const float em = (metrics.pdfAscent + metrics.pdfDescent) / 100;
    const float height = std::fabs(box.y2 - box.y1) / 100;
    if (em == 0)
        return;
    if (metrics.pdfDescent > metrics.systemDescent)
        box.y1 += (metrics.pdfDescent - metrics.systemDescent) / em * height;
    if (metrics.systemAscent < metrics.pdfAscent)
        box.y2 -= (metrics.pdfAscent - metrics.systemAscent) / em * height;
}

std::u16string MetricCompatibleFamily(const std::u16string& name)
{
    // The Liberation families share the widths, ascent and descent of the
    // fonts they stand in for.
    static const std::pair<const char16_t*, const char16_t*> kStandIns[] = {
        {u"Arial", u"Liberation Sans"},
        {u"Helvetica", u"Liberation Sans"},
        {u"Times New Roman", u"Liberation Serif"},
        {u"Times", u"Liberation Serif"},
        {u"Courier New", u"Liberation Mono"},
        {u"Courier", u"Liberation Mono"},
    };
    for (const auto& [family, standIn] : kStandIns) {
        if (name == family)
            return standIn;
    }
    return name;
}

FontMetricsCorrector::FontMetricsCorrector(std::shared_ptr<FontRepository> fontRepository)
    : m_fontRepository(std::move(fontRepository))
{
}

const FontMetrics* FontMetricsCorrector::FindMetrics(const std::u16string& family, bool serif, float pdfAscent,
    float pdfDescent)
{
    if (!m_fontRepository)
        return nullptr;
    const auto cached = m_cache.find(family);
    if (cached != m_cache.end())
        return &cached->second;
    const std::u16string installed = MetricCompatibleFamily(m_fontRepository->GetFontName(family, serif, false));
    const std::shared_ptr<Core::SystemFonts> fonts = Core::GetSystemFonts();
    if (!fonts)
        return nullptr;
    const auto entry = fonts->FindFont(installed);
    if (entry == fonts->GetFonts().end())
        return nullptr;
    // Raises the core's font exception when FreeType cannot start.
    Core::CFree_Type freeType;
    const std::shared_ptr<Core::FreeTypeFace> face = freeType.CreateFaceFromFile(entry->path, entry->faceIndex);
    ++m_openedFaces;
    if (!face || face->GetUnitsPerEm() <= 0)
        return nullptr;
    FontMetrics metrics;
    const float unitsPerEm = static_cast<float>(face->GetUnitsPerEm());
    metrics.systemAscent = static_cast<float>(face->GetAscender()) * 1000 / unitsPerEm;
    metrics.systemDescent = std::fabs(static_cast<float>(face->GetDescender()) * 1000 / unitsPerEm);
    metrics.pdfAscent = pdfAscent * 1000;
    metrics.pdfDescent = std::fabs(pdfDescent * 1000);
    metrics.matches = std::fabs(metrics.pdfAscent - metrics.systemAscent) < kMatchTolerance
        && std::fabs(metrics.pdfDescent - metrics.systemDescent) < kMatchTolerance;
    return &m_cache.emplace(family, metrics).first->second;
}

Math::Rectangle FontMetricsCorrector::GetCorrectedBox(const Core::CPhrase& phrase)
{
    Math::Rectangle box = phrase.GetLocalBBox();
    const auto& font = phrase.GetTextState().font.font;
    if (!m_fontRepository || !font)
        return box;
    if (const FontMetrics* metrics =
            FindMetrics(font->GetFamilyName().name, font->IsSerif(), font->GetAscent(), font->GetDescent()))
        ApplyMetrics(box, *metrics);
    return box;
}

Math::Rectangle FontMetricsCorrector::GetLineBox(const std::vector<const Core::CPhrase*>& phrases, bool includeBlank)
{
    if (phrases.empty() || !phrases.front())
        return Math::Rectangle(0, 0, 0, 0);
    const Math::Rectangle first = phrases.front()->GetLocalBBox();
    float left = first.x1;
    float right = first.x2;
    const Core::CPhrase* last = phrases.front();
    for (const Core::CPhrase* phrase : phrases) {
        if (!phrase)
            continue;
        last = phrase;
        if (!includeBlank && IsBlank(*phrase))
            continue;
        const Math::Rectangle box = phrase->GetLocalBBox();
        left = std::min(left, box.x1);
        right = std::max(right, box.x2);
    }
    const float top = GetCorrectedBox(*phrases.front()).y2;
    const float bottom = GetCorrectedBox(*last).y1;
    return Math::Rectangle(left, bottom, right, top);
}

} // namespace Converter
