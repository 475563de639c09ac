// A glyph's outline as text, for comparing the glyphs of two programs.
#pragma once

#include "fonts/FreeTypeFace.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace fonttest {

// Writes a glyph's contour calls into one string, a letter (M, L, Q or C) and coordinates for each
// segment, so that two outlines can be compared as text. Outline hands a fresh recorder to the
// face's decomposition and returns what it collected.
class OutlineRecorder : public Core::IOutlineConverter {
public:
    void MoveTo(const Math::Point& p) override { out_ << "M" << p.x << "," << p.y << ";"; }
    void LineTo(const Math::Point& p) override { out_ << "L" << p.x << "," << p.y << ";"; }
    void ConicTo(const Math::Point& c, const Math::Point& e) override
    {
        out_ << "Q" << c.x << "," << c.y << " " << e.x << "," << e.y << ";";
    }
    void CubicTo(const Math::Point& c1, const Math::Point& c2, const Math::Point& e) override
    {
        out_ << "C" << c1.x << "," << c1.y << " " << c2.x << "," << c2.y << " " << e.x << "," << e.y << ";";
    }
    std::string Text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

// The outline at the glyph's own advance.
inline std::string Outline(const Core::FreeTypeFace& face, std::uint32_t glyph)
{
    OutlineRecorder recorder;
    // The advance goes in divided by 1000, so 500 is passed as 0.5.
    face.DecomposeGlyph(glyph, face.GetGlyphAdvance(glyph) / 1000.0f, recorder);
    return recorder.Text();
}

} // namespace fonttest
