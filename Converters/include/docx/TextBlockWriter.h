// A text block written as paragraphs and runs. Every paragraph entry of the
// block becomes one Word paragraph whose exact line height, spacing after,
// indents and alignment come from the measured layout; every visual line
// ends with a line break (or, for Word outside table cells, a blank
// stretched until the line wraps); the gaps inside a line become tabs to
// stops placed where the next piece began, and each run is fitted to the
// width its piece had on the page. Lengths are centimetres.
#pragma once

#include "converter/ExtractedObjects.h"
#include "docx/GlobalContext.h"
#include "docx/Properties.h"
#include "word/MainContentLayout.h"

#include <vector>

namespace Converter::WordConverter {

// The edge from which offsets along a line are measured.
struct WritingOrigin {
    float start = 0;
    float end = 0;
    bool reversed = false;

    float OffsetOf(float position) const { return reversed ? start - position : position - start; }
};

// Writes every paragraph entry of block `index` of the column but the last,
// which the caller finishes with WriteParagraph. spaceBefore applies to
// the first paragraph when not negative; a negative adjustment shortens
// the last paragraph's lines. Returns the height written.
float WriteTextBlockParagraphs(const GlobalContext& context, ParagraphProperty& paragraph, const ColumnRecord& column,
    size_t index, float spaceBefore, float adjustment, bool cellMode);
// Writes every entry completely, without indents or spacing before.
void WriteFrameParagraphs(const GlobalContext& context, Common::Utf16Stream& out,
    const std::vector<Preprocessing::ParagraphEntry>& entries, const WritingOrigin& origin);
// Writes the entry as one paragraph, each run at its natural width (no
// fitting, spacing, tabs or breaks): the text of a pile of objects.
void WriteStackedParagraph(const GlobalContext& context, Common::Utf16Stream& out,
    const Preprocessing::ParagraphEntry& entry);
// The text blocks of one table cell, top to bottom.
void WriteCellParagraphs(const GlobalContext& context, ParagraphProperty& paragraph, const ExtractedObjectList& blocks,
    const Math::Rectangle& cell);

// The shared steps.
void SetParagraphLayout(ParagraphProperty& paragraph, const Preprocessing::ParagraphEntry& entry, float lineHeight);
void AddTabStops(ParagraphProperty& paragraph, const Preprocessing::ParagraphEntry& entry, const WritingOrigin& origin);
void WriteEntryRuns(const GlobalContext& context, ParagraphProperty& paragraph,
    const Preprocessing::ParagraphEntry& entry, const WritingOrigin& origin, bool cellMode);
// Fits the run to `pieceLength` (when not negative) and sets its links,
// font, size, colour, rise and styles.
void SetRunProperties(const GlobalContext& context, RunProperty& property, float pieceLength,
    const Preprocessing::TextParams& run, const Preprocessing::LinkParts& links);

// x rounded to three decimals, halves away from zero.
float Round3(float x);

} // namespace Converter::WordConverter
