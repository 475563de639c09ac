// Character formatting of converted text. TextParams is the formatting of
// one core phrase with its text; the text part of a text object is built
// from phrases, each appended to the last run when its formatting is the
// same, or starting a new run.
#pragma once

#include "base/Rectangle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class CPhrase;
} // namespace Core

namespace Converter::Preprocessing {

// Something a caller keeps with a run (a link, a note); the run only holds
// it and counts it in the run-break rule.
class TextAttachment {
public:
    virtual ~TextAttachment() = default;
};
using TextAttachments = std::vector<std::shared_ptr<TextAttachment>>;

struct TextParams {
    TextParams() = default;
    TextParams(const Core::CPhrase& phrase, TextAttachments phraseAttachments);

    std::u16string GetFamily() const { return family; }
    TextAttachments GetAttachments() const { return attachments; }
    // Takes the list only while the parameters hold none of their own.
    void SetAttachments(const TextAttachments& list);

    // The shown characters' Unicode values; characters without one are left
    // out and a tab becomes a space.
    std::u16string text;
    std::u16string family;
    bool serif = false;
    // The font descriptor's FixedPitch flag.
    bool fixedPitch = false;
    // Points, rounded to half points.
    float size = 0;
    uint32_t fillColor = 0;
    bool bold = false;
    bool italic = false;
    bool stroked = false;
    bool filled = false;
    uint32_t strokeColor = 0;
    float fillAlpha = 1;
    float strokeAlpha = 1;
    float rise = 0;
    float wordSpacing = 0;
    float charSpacing = 0;
    float leading = 0;
    float runOffset = 0;
    bool runBreak = false;
    TextAttachments attachments;
    // The font has no descriptor of its own (a standard font named without
    // one, or a composite font whose descendant lacks it).
    bool fontFlag = false;
};

// Equal family, size, colours, styles, render flags, spacing, rise and
// alphas; the text, serif flag, leading and run fields are not compared.
bool IsSameFormat(const TextParams& first, const TextParams& second);
// The same question asked of two phrases directly: family, half-point size,
// fill colour, bold, italic, character and word spacing, render mode, rise.
bool IsSamePhraseFormat(const Core::CPhrase& first, const Core::CPhrase& second);
// The phrase's size on the page, 2 x |font size| x the length of the
// matrix's second row, taken to the nearest half point.
float PhraseSizeInPoints(const Core::CPhrase& phrase);

struct TextLine {
    std::vector<TextParams> runs;
};

// One visual line of a paragraph as measured on the page: its length along
// the text direction, where it starts, and the lengths of the pieces that
// visible gaps cut it into (empty when it has no inner gap).
struct LineRecord {
    float length = 0;
    float start = 0;
    std::vector<float> pieceLengths;
};

// One paragraph of a text block: its runs, the layout values copied from
// the core paragraph, its measured height and position, and its lines.
struct ParagraphEntry {
    std::vector<TextParams> runs;
    float spaceBefore = 0;
    float leftIndent = 0;
    float rightIndent = 0;
    // Negative for a hanging indent.
    float firstLineIndent = 0;
    // 0: lineSpacing is a factor of the natural line height; 1: it is the
    // exact line height.
    int32_t lineSpacingMode = 0;
    float lineSpacing = 1;
    // 0 left, 1 right, 2 centre.
    int32_t alignment = 0;
    float height = 0;
    float position = 0;
    std::vector<LineRecord> lines;
};

// The text part of a text block: lines of runs, the block's rectangle and
// rotation, and the further value of its description.
class TextObject {
public:
    TextObject() = default;
    TextObject(const Math::Rectangle& rectangle, float rotation, int32_t value)
        : rectangle_(rectangle), rotation_(rotation), value_(value)
    {
    }

    void AddLine() { lines_.emplace_back(); }
    // Appends the phrase to the last line (a first line when there is none):
    // to its last run when the formatting is the same and nothing asks for a
    // break, else as a new run.
    void AddPhrase(const Core::CPhrase& phrase, bool forceBreak, const TextAttachments& attachments, float runOffset);

    // Appends the phrase to the last paragraph entry (which must exist):
    // as a new run when the entry has none, the formatting differs, the
    // flag is set, the last run ends a line or has a next-piece offset, or
    // either side holds more than one attachment; else joined to the last
    // run. The run receiving the text takes the flag as its line-end mark
    // and a positive offset as its next-piece offset.
    void AddText(const Core::CPhrase& phrase, bool lineEnd, const TextAttachments& attachments, float runOffset);

    const std::vector<TextLine>& GetLines() const { return lines_; }
    std::vector<ParagraphEntry> paragraphs;
    const Math::Rectangle& GetRectangle() const { return rectangle_; }
    float GetRotation() const { return rotation_; }
    int32_t GetValue() const { return value_; }

private:
    std::vector<TextLine> lines_;
    Math::Rectangle rectangle_;
    float rotation_ = 0;
    int32_t value_ = 0;
};

} // namespace Converter::Preprocessing
