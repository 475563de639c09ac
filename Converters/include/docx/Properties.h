// Run, paragraph and section properties in both dialects of the body. The
// caller fills the public members of a set, marks the valid ones in its
// mask and calls a write operation; only what the mask selects is written.
// Element and attribute names follow the set's dialect: camel case for
// DOCX ("w:beforeLines"), hyphenated for WordprocessingML 2003
// ("w:before-lines").
#pragma once

#include "docx/Hyperlinks.h"
#include "docx/MainStream.h"
#include "docx/Utf16Stream.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Converter::WordConverter {

// The body's dialect and the Word version it is written for.
struct Dialect {
    int wordVersion = 12;
    bool docx = true;
};

// Centimetres to twips, rounded: the unit of paragraph and section values.
float CmToTwips(float cm);

class Property {
public:
    Property(Common::Utf16Stream& out, Dialect dialect)
        : wordVersion(dialect.wordVersion), docx(dialect.docx), out(&out)
    {
    }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    int wordVersion;
    bool docx;
    Common::Utf16Stream* out;
    std::shared_ptr<HyperlinkIds> hyperlinkIds;
};

enum RunBits : uint32_t {
    kRunFontName = 0x1,
    kRunFontHint = 0x2,
    kRunFontSize = 0x4,
    kRunBold = 0x8,
    kRunItalic = 0x10,
    kRunStrike = 0x20,
    kRunDoubleStrike = 0x40,
    kRunPosition = 0x80,
    kRunSpacing = 0x100,
    kRunFitText = 0x200,
    kRunScale = 0x400,
    kRunColor = 0x800,
    kRunLinks = 0x1000,
};

class RunProperty : public Property {
public:
    using Property::Property;
    virtual ~RunProperty() = default;

    // The content of w:rPr.
    std::u16string GetRunPropertiesXml() const;
    // The text content of a run: in the 2003 dialect its linked pieces
    // wrapped in w:hlink inside the run; in a DOCX body its text (the
    // hyperlinks go around whole runs, see WriteFormattedRun).
    std::u16string GetRunTextXml(const std::u16string& text) const;
    // Writes a run with the selected formatting, then selects nothing.
    void WriteFormattedRun(const std::u16string& text);
    // Writes a run without links; the selection stays.
    void WritePlainRun(const std::u16string& text);
    virtual void WriteRun(const std::u16string& text) { WriteFormattedRun(text); }

    uint32_t runMask = 0;
    std::u16string fontName;
    std::u16string fontHint;
    float fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool doubleStrike = false;
    float position = 0;
    float spacing = 0;
    float fitText = 0;
    // The region a fitted run belongs to: consecutive runs with one id are
    // fitted together.
    int32_t fitTextId = 0;
    float scale = 100;
    uint32_t color = 0;
    Preprocessing::LinkParts links;

private:
    bool HasLinks() const { return (runMask & kRunLinks) != 0 && !links.empty(); }
    void WriteRunElement(Common::Utf16Stream& to, const std::u16string& properties, const std::u16string& text) const;
};

enum SpacingBits : uint32_t {
    kSpacingBefore = 0x1,
    kSpacingBeforeLines = 0x2,
    kSpacingBeforeAuto = 0x4,
    kSpacingAfter = 0x8,
    kSpacingAfterLines = 0x10,
    kSpacingAfterAuto = 0x20,
    kSpacingLine = 0x40,
    kSpacingLineRule = 0x80,
};

enum ParagraphBits : uint32_t {
    kParagraphJustification = 0x1,
    kParagraphTextAlignment = 0x2,
    kParagraphTextDirection = 0x4,
    kParagraphBidi = 0x8,
};

// The paragraph's run buffer, built before the run property that writes
// into it.
struct RunBufferHolder {
    Common::Utf16StringStream runBuffer;
};

class ParagraphProperty : public RunBufferHolder, public RunProperty {
public:
    ParagraphProperty(Common::Utf16Stream& target, Dialect dialect);

    // Starts a new paragraph: empty runs, no properties but zero spacing
    // before and after.
    void Reset(bool columnBreak);
    void WriteParagraph();
    void WriteLineBreak();
    // A tab run reaching position (cm) from previous (cm): as many tabs as
    // stops lie between them. Returns the position reached.
    float WriteTabs(float position, float previous);
    float GetLeftIndentCm() const;
    std::u16string GetParagraphPropertiesXml() const;
    void WriteRun(const std::u16string& text) override;

    Common::Utf16Stream* target;
    int tabsWritten = 0;
    int tabStopsTried = 0;
    bool atStart = true;

    float before = 0, beforeLines = 0, after = 0, afterLines = 0, line = 0;
    std::u16string lineRule;
    uint32_t spacingMask = 0;
    float left = 0, leftChars = 0, right = 0, rightChars = 0, hanging = 0, hangingChars = 0, firstLine = 0,
          firstLineChars = 0;
    uint32_t indentMask = 0;
    int justification = 0;
    int textAlignment = 0;
    int textDirection = 0;
    bool columnBreak = false;
    uint32_t paragraphMask = 0;
    std::set<float> tabStops;
};

enum SectionBits : uint32_t {
    kSectionType = 0x1,
    kSectionPageSize = 0x2,
    kSectionColumns = 0x4,
    kSectionVerticalAlignment = 0x8,
    kSectionTextDirection = 0x10,
    kSectionBidi = 0x20,
};

class SectionProperty {
public:
    SectionProperty(Common::Utf16Stream& target, Dialect dialect);
    SectionProperty(const SectionProperty&) = delete;
    SectionProperty& operator=(const SectionProperty&) = delete;

    void BeginSection();
    // Ends a section that another follows: a paragraph carrying its
    // properties.
    void WriteSectionBreak(bool nextPage);
    // The properties of the body's last section.
    void EndSection(bool nextPage);
    void SetColumns(int count);
    std::u16string GetSectionPropertiesXml() const;

    struct Column {
        float width = 0;
        float space = 0;
        uint32_t mask = 0;
    };

    int wordVersion;
    bool docx;
    Common::Utf16Stream* target;
    int sectionType = 0;
    float pageWidth = 0, pageHeight = 0;
    float left = 0, top = 0, right = 0, bottom = 0, header = 0, footer = 0;
    uint32_t marginMask = 0;
    int columnCount = 0;
    std::vector<Column> columns;
    int verticalAlignment = 0;
    int textDirection = 0;
    bool bidi = false;
    uint32_t sectionMask = 0;
};

} // namespace Converter::WordConverter
