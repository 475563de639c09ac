// Converter::FontMetricsCorrector: the box of a PDF text phrase with its
// top and bottom pulled in by as much as the PDF font's declared ascent and
// descent exceed the installed font of the same family (the font a Word
// document will show the text in). Boxes are phrase-local, y upwards: y1
// the bottom, y2 the top. The metrics of every family found are kept for
// the corrector's lifetime; one corrector serves one conversion.
#pragma once

#include "base/Rectangle.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class CPhrase;
} // namespace Core

namespace Converter {

class FontRepository;

struct FontMetrics {
    std::u16string installedName;
    // Thousandths of the em.
    float systemAscent = 0;
    float systemDescent = 0;
    float pdfAscent = 0;
    float pdfDescent = 0;
    // Within one unit of each other: nothing to correct.
    bool matches = false;
};

// Shrinks the box by the PDF metrics' excess over the installed ones; never
// grows it.
void ApplyMetrics(Math::Rectangle& box, const FontMetrics& metrics);

// The installed family that stands in for a family Word documents name but
// this machine may lack ("Arial" -> "Liberation Sans"); the name itself when
// it has no metric-compatible stand-in.
std::u16string MetricCompatibleFamily(const std::u16string& name);

// The width of text in the installed face that a Word reader shows a family
// in (its metric-compatible stand-in first), so that a line written in it
// can be given the PDF's width by character spacing. Faces are opened once
// and their advances kept; one meter serves one conversion.
class InstalledTextMeter {
public:
    InstalledTextMeter();
    ~InstalledTextMeter();
    InstalledTextMeter(const InstalledTextMeter&) = delete;
    InstalledTextMeter& operator=(const InstalledTextMeter&) = delete;

    // The advance of text in ems (at a size of one) in the face of family
    // with that style, the regular face when the family has none; negative
    // when no installed face stands in for family. A character the face
    // lacks counts half an em.
    float MeasureEms(const std::u16string& family, bool bold, bool italic, const std::u16string& text);

private:
    struct Face;
    const Face* FindFace(const std::u16string& family, bool bold, bool italic);
    std::map<std::u16string, std::unique_ptr<Face>> faces_;
};

class FontMetricsCorrector {
public:
    // Without a repository boxes are returned unchanged.
    explicit FontMetricsCorrector(std::shared_ptr<FontRepository> fontRepository);

    // The phrase's own box (origin, advance, font height), corrected.
    Math::Rectangle GetCorrectedBox(const Core::CPhrase& phrase);
    // The box of a line of phrases: the corrected top of the first and
    // bottom of the last, the left and right edges of the phrases that show
    // more than spaces (or of every phrase with includeBlank), starting
    // from the first phrase's own box.
    Math::Rectangle GetLineBox(const std::vector<const Core::CPhrase*>& phrases, bool includeBlank);

    // The cached metrics of a family, looked up (and cached) when missing;
    // null when the installed font cannot be found or opened.
    const FontMetrics* FindMetrics(const std::u16string& family, bool serif, float pdfAscent, float pdfDescent,
        bool fixedPitch = false);
    // How many installed faces were opened so far.
    int OpenedFaces() const { return openedFaces_; }

private:
    std::shared_ptr<FontRepository> fontRepository_;
    std::map<std::u16string, FontMetrics> cache_;
    int openedFaces_ = 0;
};

} // namespace Converter
