/*
 * Fits phrase boxes to the vertical metrics of the installed fonts and, separately, measures text
 * widths with those fonts. A box passes from GetCorrectedBox to FindMetrics, which compares the
 * ascent and descent given by the PDF font with those of the installed one, and then to
 * ApplyMetrics, which trims it. GetLineBox builds a line's box from its phrases on top of that.
 * InstalledTextMeter loads advances per character and sums them. Both classes map names through
 * MetricCompatibleFamily and cache what they load.
 */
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

// Only U+0020 counts as blank, so a tab or no-break space does not. Empty text is blank too,
// because all_of holds for an empty range.
bool IsBlank(const Core::CPhrase& phrase)
{
    const std::u16string text = phrase.GetUnicodeText();
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

} // namespace

// Only ever moves the edges inwards: an edge stays put where the installed font reaches as far as
// the PDF font or further. Each difference is scaled by box height over ascent plus descent. With
// PDF metrics 900/300, system metrics 800/200 and a box from 0 to 12, both edges move by 100 / 12
// * 0.12 = 1, giving 1 to 11.
void ApplyMetrics(Math::Rectangle& box, const FontMetrics& metrics)
{
    if (metrics.matches)
        return;
    const float em = (metrics.pdfAscent + metrics.pdfDescent) / 100;
    // Taken before either edge moves, so both corrections scale by the original height.
    const float height = std::fabs(box.y2 - box.y1) / 100;
    if (em == 0)
        return;
    if (metrics.pdfDescent > metrics.systemDescent)
        box.y1 += (metrics.pdfDescent - metrics.systemDescent) / em * height;
    if (metrics.systemAscent < metrics.pdfAscent)
        box.y2 -= (metrics.pdfAscent - metrics.systemAscent) / em * height;
}

// The match is exact and case-sensitive; any other name comes back unchanged.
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

struct InstalledTextMeter::Face {
    // Character -> advance in thousandths of the em; null when no face was
    // found.
    std::map<std::uint16_t, float> advances;
    // Stays false when the font could not be opened or gave no advances, which lets a failed
    // lookup be cached as well.
    bool found = false;
};

InstalledTextMeter::InstalledTextMeter() = default;
// Defined after Face so that the entries owned by faces_ are destroyed where the type is complete.
InstalledTextMeter::~InstalledTextMeter() = default;

const InstalledTextMeter::Face* InstalledTextMeter::FindFace(const std::u16string& family, bool bold, bool italic)
{
    const int style = (bold ? 1 : 0) | (italic ? 2 : 0);
    // The line break keeps the family apart from the style digit: bold italic Arial gives "Arial",
    // a line break, then "3".
    const std::u16string key = family + u'\n' + static_cast<char16_t>(u'0' + style);
    if (const auto cached = faces_.find(key); cached != faces_.end())
        return cached->second.get();
    auto face = std::make_unique<Face>();
    const std::shared_ptr<Core::SystemFonts> fonts = Core::GetSystemFonts();
    if (fonts) {
        const std::u16string installed = MetricCompatibleFamily(family);
        const Core::SystemFonts::FontList& list = fonts->GetFonts();
        auto entry = fonts->FindFont(installed);
        // If the family has no face of the asked style, the entry FindFont returned is used
        // instead.
        if (entry != list.end()) {
            // The face of the asked style within the family found.
            const std::u16string found = entry->family;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->family == found && it->style == style) {
                    entry = it;
                    break;
                }
            }
            Core::CFree_Type freeType;
            const std::shared_ptr<Core::FreeTypeFace> opened =
                freeType.CreateFaceFromFile(entry->path, entry->faceIndex);
            if (opened) {
                const std::map<std::uint16_t, float> byGlyph = opened->GetGlyphAdvances();
                for (const auto& [unicode, glyph] : opened->GetUnicodeToGlyphMap()) {
                    // Characters whose glyph has no advance are left out; MeasureEms then gives
                    // them its default width.
                    const auto advance = byGlyph.find(static_cast<std::uint16_t>(glyph));
                    if (advance != byGlyph.end())
                        face->advances[unicode] = advance->second;
                }
                face->found = !face->advances.empty();
            }
        }
    }
    return faces_.emplace(key, std::move(face)).first->second.get();
}

// Returns the width for a font size of 1, or -1 when no face is usable, so empty text (0) can be
// told from failure. Characters missing from the face count as 500: one of 556 plus a missing one
// gives 1.056.
float InstalledTextMeter::MeasureEms(const std::u16string& family, bool bold, bool italic, const std::u16string& text)
{
    const Face* face = FindFace(family, bold, italic);
    if (!face || !face->found)
        return -1;
    float total = 0;
    for (const char16_t c : text) {
        const auto advance = face->advances.find(c);
        total += advance != face->advances.end() ? advance->second : 500;
    }
    return total / 1000;
}

FontMetricsCorrector::FontMetricsCorrector(std::shared_ptr<FontRepository> fontRepository)
    : fontRepository_(std::move(fontRepository))
{
}

// Null means that no comparison could be made, and the caller then keeps its box as it is. Such
// failures are not cached, so the next call tries again.
const FontMetrics* FontMetricsCorrector::FindMetrics(const std::u16string& family, bool serif, float pdfAscent,
    float pdfDescent, bool fixedPitch)
{
    if (!fontRepository_)
        return nullptr;
    const auto cached = cache_.find(family);
    if (cached != cache_.end())
        return &cached->second;
    const std::u16string installed =
        MetricCompatibleFamily(fontRepository_->GetFontName(family, serif, false, fixedPitch));
    const std::shared_ptr<Core::SystemFonts> fonts = Core::GetSystemFonts();
    if (!fonts)
        return nullptr;
    const auto entry = fonts->FindFont(installed);
    if (entry == fonts->GetFonts().end())
        return nullptr;
    // Raises the core's font exception when FreeType cannot start.
    Core::CFree_Type freeType;
    const std::shared_ptr<Core::FreeTypeFace> face = freeType.CreateFaceFromFile(entry->path, entry->faceIndex);
    // Counted before the check below, so an attempt that fails counts too.
    ++openedFaces_;
    if (!face || face->GetUnitsPerEm() <= 0)
        return nullptr;
    FontMetrics metrics;
    const float unitsPerEm = static_cast<float>(face->GetUnitsPerEm());
    // Brings font units to thousandths of the em, the scale of the PDF values below. With 2048
    // units per em, an ascender of 1854 becomes about 905.3, which matches a PDF ascent of 0.905
    // within the tolerance.
    metrics.systemAscent = static_cast<float>(face->GetAscender()) * 1000 / unitsPerEm;
    // Descents are compared as magnitudes, since a descender below the baseline is negative.
    metrics.systemDescent = std::fabs(static_cast<float>(face->GetDescender()) * 1000 / unitsPerEm);
    metrics.pdfAscent = pdfAscent * 1000;
    metrics.pdfDescent = std::fabs(pdfDescent * 1000);
    metrics.matches = std::fabs(metrics.pdfAscent - metrics.systemAscent) < kMatchTolerance
        && std::fabs(metrics.pdfDescent - metrics.systemDescent) < kMatchTolerance;
    return &cache_.emplace(family, metrics).first->second;
}

Math::Rectangle FontMetricsCorrector::GetCorrectedBox(const Core::CPhrase& phrase)
{
    Math::Rectangle box = phrase.GetLocalBBox();
    const auto& font = phrase.GetTextState().font.font;
    if (!fontRepository_ || !font)
        return box;
    const bool fixedPitch = font->GetFontDescriptor() && (font->GetFontDescriptor()->Flags & 1) != 0;
    if (const FontMetrics* metrics =
            FindMetrics(font->GetFamilyName().name, font->IsSerif(), font->GetAscent(), font->GetDescent(), fixedPitch))
        ApplyMetrics(box, *metrics);
    return box;
}

// Left and right span the phrases' boxes, while the top comes from the first phrase alone and the
// bottom from the last non-null one. The phrases must therefore be in reading order. An empty list
// or a null first phrase gives a zero box.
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
        // Set before the blank test, so a trailing blank phrase still decides the bottom edge
        // though it does not widen the line.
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
