/*
 * Turns run, paragraph and section settings into WordprocessingML, in the DOCX dialect or the 2003
 * one as the docx flag says. Mask bits select what is written, so a field and its bit must be set
 * together. Runs, tabs and line breaks collect in runBuffer until WriteParagraph puts the finished
 * paragraph into the target stream; Reset has to come before the next paragraph. BeginSection
 * opens a section, and WriteSectionBreak or EndSection closes it with its properties. Runs,
 * paragraphs and section parts go out through WriteElement, which takes a failed element back.
 */
#include "docx/Properties.h"
#include "docx/XmlText.h"
#include <platform/IgnoreError.h>

#include <algorithm>
#include <cmath>

namespace Converter::WordConverter {

namespace {

// 1440 twips to the inch, divided by 2.54 cm.
constexpr float kTwipsPerCm = 566.92914f;
// A paragraph stops taking tab runs after this many tabs.
constexpr int kMaxTabsPerParagraph = 63;

// The position in each of these tables is the stored setting's number, and entry 0 is also what
// Pick falls back to. Reordering a table changes the meaning of the settings.
const char16_t* const kJustifications[] = {u"left", u"center", u"right", u"both"};
const char16_t* const kTextAlignments[] = {u"top", u"center", u"baseline", u"bottom", u"auto"};
const char16_t* const kTextDirections[] = {u"lr-tb", u"tb-rl", u"bt-lr", u"lr-tb-v", u"tb-rl-v"};
const char16_t* const kVerticalAlignments[] = {u"top", u"center", u"both", u"bottom"};

// N is deduced from the table, so the bounds check follows when an entry is added. An index
// outside the table, negative ones included, gives the first entry: justification 7 comes out as
// "left".
template <size_t N>
const char16_t* Pick(const char16_t* const (&values)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? values[index] : values[0];
}

// Type 0 and unknown numbers mean a new page. The dialects differ only in spelling, and
// "continuous" is the same in both.
const char16_t* SectionTypeName(int type, bool docx)
{
    switch (type) {
    case 1: return docx ? u"nextColumn" : u"next-column";
    case 2: return u"continuous";
    case 3: return docx ? u"evenPage" : u"even-page";
    case 4: return docx ? u"oddPage" : u"odd-page";
    default: return docx ? u"nextPage" : u"next-page";
    }
}

// A stream for building property text, with the numbers' three decimals.
struct XmlBuilder : Common::Utf16StringStream {
    XmlBuilder() { SetPrecision(3); }
};

// Twips, half points and the other measures of the body are integers in
// both dialects' schemas: values are rounded half away from zero and kept
// in the 32-bit range readers accept.
int32_t Whole(float value)
{
    // Working in double keeps the added half exact for large floats. 2.5 becomes 3 and -2.5
    // becomes -3.
    const double rounded =
        value >= 0 ? std::floor(static_cast<double>(value) + 0.5) : std::ceil(static_cast<double>(value) - 0.5);
    // The clamp must come before the cast, because converting a double outside the int32_t range
    // is undefined behaviour. 3e9 ends as 2147483647.
    return static_cast<int32_t>(std::clamp(rounded, -2147483647.0, 2147483647.0));
}

// The measures the schemas type as unsigned (font sizes, spacing before and
// after, page sizes and most margins): a negative value becomes 0.
int32_t Unsigned(float value)
{
    return std::max(Whole(value), 0);
}

// Brings positions to a common grid of thousandths so that WriteTabs can compare them with ==.
// 1.2347 and 1.23451 both become 1.235.
float RoundTo3(float value)
{
    const double scaled = static_cast<double>(value) * 1000;
    return static_cast<float>((value >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5)) / 1000);
}

// Writes a whole element; a stream failure inside it takes the stream back
// to where the element began, so that what follows overwrites the rest.
template <class Write>
void WriteElement(Common::Utf16Stream& stream, Write write)
{
    const uint64_t start = stream.Tell();
    // Only stream failures are absorbed; another exception, such as one for lack of memory, leaves
    // this function without the rewind.
    try {
        write(stream);
    } catch (const Common::StreamFailure&) {
        // The body goes on; a disk that stays full fails the body's close,
        // which reports it.
        platform::IgnoreError("a refused element is taken back and the body goes on");
        try {
            stream.RewindTo(start);
        } catch (const Common::StreamFailure&) {
            platform::IgnoreError("a stream that cannot go back keeps the part it wrote");
        }
    }
}

} // namespace

// Gives a whole number of twips, still as a float: 2.54 cm becomes 1440. Halves go up, also below
// zero, unlike in Whole, which rounds them away from zero.
float CmToTwips(float cm)
{
    return std::floor(cm * kTwipsPerCm + 0.5f);
}

// Elements follow a fixed order, and a field whose bit is not set is left out whatever its value.
// The mask is only read here, so the same properties can be built again until WriteFormattedRun
// clears it.
std::u16string RunProperty::GetRunPropertiesXml() const
{
    XmlBuilder out;
    if ((runMask & kRunFontName) != 0) {
        // Family names come from the PDF: "&" or a quote in one would break
        // the attribute and with it the whole body.
        const std::u16string font = ToXmlText(fontName);
        // One family name serves all four script slots. Each literal closes the attribute before
        // it and opens the next, so the last value stays open until the closing piece below, and
        // the hint can be put in between.
        out << u"<w:rFonts w:ascii=\"" << font << (docx ? u"\" w:hAnsi=\"" : u"\" w:h-ansi=\"") << font
            << (docx ? u"\" w:eastAsia=\"" : u"\" w:fareast=\"") << font << u"\" w:cs=\"" << font;
        if ((runMask & kRunFontHint) != 0)
            out << u"\" w:hint=\"" << ToXmlText(fontHint);
        out << u"\"/>\n";
    }
    if ((runMask & kRunFontSize) != 0) {
        // Half points, at least one.
        const int32_t halfPoints = std::max(Whole(fontSize), 1);
        // The value is in half points already, so 21 means 10.5 points. It goes out twice because
        // complex scripts take their size from an element of their own.
        out << u"<w:sz w:val=\"" << halfPoints << u"\"/>\n";
        out << (docx ? u"<w:szCs w:val=\"" : u"<w:sz-cs w:val=\"") << halfPoints << u"\"/>\n";
    }
    // Both the bit and the value are needed. A selected false writes nothing, so these switches
    // can turn a format on but cannot turn off one that a style brings.
    if ((runMask & kRunBold) != 0 && bold)
        out << u"<w:b w:val=\"on\"/>\n" << (docx ? u"<w:bCs w:val=\"on\"/>\n" : u"<w:b-cs w:val=\"on\"/>\n");
    if ((runMask & kRunItalic) != 0 && italic)
        out << u"<w:i w:val=\"on\"/>\n" << (docx ? u"<w:iCs w:val=\"on\"/>\n" : u"<w:i-cs w:val=\"on\"/>\n");
    if ((runMask & kRunStrike) != 0 && strike)
        out << u"<w:strike w:val=\"on\"/>\n";
    if ((runMask & kRunDoubleStrike) != 0 && doubleStrike)
        out << u"<w:dstrike w:val=\"on\"/>\n";
    if ((runMask & kRunPosition) != 0)
        out << u"<w:position w:val=\"" << Whole(position) << u"\"/>\n";
    if ((runMask & kRunSpacing) != 0)
        out << u"<w:spacing w:val=\"" << Whole(spacing) << u"\"/>\n";
    // The runs of one fitted region share its id.
    if ((runMask & kRunFitText) != 0 && Unsigned(fitText) != 0)
        out << u"<w:fitText w:val=\"" << Unsigned(fitText) << u"\" w:id=\"" << fitTextId << u"\"/>\n";
    // A percentage from 1 to 600.
    if ((runMask & kRunScale) != 0 && scale != 100)
        out << u"<w:w w:val=\"" << std::clamp(Whole(scale), 1, 600) << u"\"/>\n";
    if ((runMask & kRunColor) != 0) {
        static constexpr char16_t kHex[] = u"0123456789abcdef";
        std::u16string hex(6, u'0');
        // Goes from the lowest four bits to the highest and fills the text from its end: 0x1a2b3c
        // gives "1a2b3c", and 0xff keeps its leading zeros as "0000ff". Bits above the lowest 24
        // are ignored.
        for (int i = 0; i < 6; ++i)
            hex[5 - i] = kHex[(color >> (4 * i)) & 0xF];
        out << u"<w:color w:val=\"" << hex << u"\"/>\n";
    }
    return out.str();
}

// Returns only the content of a run, already escaped, for WriteRunElement to wrap. In the 2003
// dialect the links sit inside the run, around the text elements they cover.
std::u16string RunProperty::GetRunTextXml(const std::u16string& text) const
{
    XmlBuilder out;
    // A DOCX run cannot hold a hyperlink (readers drop its text there): the
    // links of a DOCX body are written around whole runs by
    // WriteFormattedRun, and the run's content is its plain text.
    const auto pieces = HasLinks() && !docx ? SplitTextByLinks(links, text) : nullptr;
    // Null stands for a DOCX body or a run without links. An empty split is treated the same way,
    // so the text is still written in one piece.
    if (!pieces || pieces->empty()) {
        out << u"<w:t>" << ToRunText(text) << u"</w:t>\n";
        return out.str();
    }
    // The pieces are written in the order of the split. One with an empty url is the plain text
    // between links and gets no link element.
    for (const auto& [piece, url] : *pieces) {
        if (!url.empty())
            out << u"<w:hlink w:dest=\"" << ToXmlText(url) << u"\">\n";
        out << u"<w:t>" << ToRunText(piece) << u"</w:t>\n";
        if (!url.empty())
            out << u"</w:hlink>\n";
    }
    return out.str();
}

// Both strings must be finished XML, since nothing is escaped here. WriteFormattedRun and
// WritePlainRun call this inside WriteElement, so a failure halfway does not leave an open run
// behind when the stream can go back.
void RunProperty::WriteRunElement(Common::Utf16Stream& to, const std::u16string& properties,
    const std::u16string& textXml) const
{
    to << u"<w:r>\n<w:rPr>\n" << properties << u"</w:rPr>\n" << textXml << u"</w:r>\n";
}

// Writes one run, or several when a DOCX text is split by its links, and uses up the selected
// properties. All pieces share one WriteElement call, so a failure takes back the whole text and
// not just its last piece.
void RunProperty::WriteFormattedRun(const std::u16string& text)
{
    // Built once before the split, so every piece of the text has the same format.
    const std::u16string properties = GetRunPropertiesXml();
    WriteElement(*out, [&](Common::Utf16Stream& to) {
        const auto pieces = HasLinks() && docx ? SplitTextByLinks(links, text) : nullptr;
        if (!pieces || pieces->empty()) {
            WriteRunElement(to, properties, GetRunTextXml(text));
            return;
        }
        // In a DOCX body the hyperlink element wraps whole runs: readers
        // drop the text of a hyperlink placed inside a run.
        for (const auto& [piece, url] : *pieces) {
            const std::u16string pieceXml = u"<w:t>" + ToRunText(piece) + u"</w:t>\n";
            if (url.empty()) {
                WriteRunElement(to, properties, pieceXml);
                continue;
            }
            // The default iterator only fills the place when there is no map. It must not be
            // compared, which is why the next test looks at hyperlinkIds first.
            const auto id = hyperlinkIds ? hyperlinkIds->find(url) : HyperlinkIds::const_iterator();
            // A url without an id still gets a hyperlink element, only without a target, so its
            // text stays in the body.
            if (hyperlinkIds && id != hyperlinkIds->end())
                to << u"<w:hyperlink r:id=\"" << id->second << u"\">\n";
            else
                to << u"<w:hyperlink >\n";
            WriteRunElement(to, properties, pieceXml);
            to << u"</w:hyperlink>\n";
        }
    });
    // The next run has to select its properties afresh. This also happens after a refused write,
    // because WriteElement does not pass the stream failure on.
    runMask = 0;
}

// Writes the text with the current properties but without looking at the links. Unlike
// WriteFormattedRun it leaves runMask alone, so a run written after it still finds its settings.
void RunProperty::WritePlainRun(const std::u16string& text)
{
    const std::u16string properties = GetRunPropertiesXml();
    WriteElement(*out,
        [&](Common::Utf16Stream& to) { WriteRunElement(to, properties, u"<w:t>" + ToRunText(text) + u"</w:t>\n"); });
}

// The base is constructed before runBuffer, so its constructor may keep the buffer's address but
// must not use the buffer. Runs then go to runBuffer, while finished paragraphs go to the target
// stream.
ParagraphProperty::ParagraphProperty(Common::Utf16Stream& targetStream, Dialect dialect)
    : RunProperty(runBuffer, dialect), target(&targetStream)
{
    target->SetPrecision(3);
    runBuffer.SetPrecision(3);
}

// Prepares the object for another paragraph. Mostly the masks are cleared and not the values
// behind them: an old indent or line height stays in its field but is not written until its bit is
// set again. The run settings are not touched.
void ParagraphProperty::Reset(bool breakColumn)
{
    runBuffer.clear();
    columnBreak = breakColumn;
    paragraphMask = 0;
    spacingMask = 0;
    indentMask = 0;
    tabStops.clear();
    tabsWritten = 0;
    tabStopsTried = 0;
    after = CmToTwips(0);
    before = CmToTwips(0);
    // Zero spacing is selected and not just stored, so the paragraph states before and after as 0
    // and does not take them from a style.
    spacingMask |= kSpacingAfter | kSpacingBefore;
    atStart = true;
}

// The space run must come first and must keep runMask, because WriteFormattedRun still needs the
// link bit and the format, and clears them when done.
void ParagraphProperty::WriteRun(const std::u16string& text)
{
    // Word 2010 loses the first character of a paragraph that starts with a
    // hyperlink unless a run comes before it.
    if (atStart && (runMask & kRunLinks) != 0 && !links.empty() && wordVersion == 14)
        WritePlainRun(u" ");
    WriteFormattedRun(text);
    atStart = false;
}

// Builds only the content of w:pPr; WriteParagraph and WriteSectionBreak add the element around
// it. Each group of settings has its own mask, and an empty mask leaves out the whole element.
std::u16string ParagraphProperty::GetParagraphPropertiesXml() const
{
    XmlBuilder out;
    if (spacingMask != 0) {
        out << u"<w:spacing";
        if ((spacingMask & kSpacingBefore) != 0)
            out << u" w:before=\"" << Unsigned(before) << u"\"";
        if ((spacingMask & kSpacingBeforeLines) != 0)
            out << (docx ? u" w:beforeLines=\"" : u" w:before-lines=\"") << Whole(beforeLines) << u"\"";
        if ((spacingMask & kSpacingBeforeAuto) != 0)
            out << (docx ? u" w:beforeAutospacing=\"on\"" : u" w:before-autospacing=\"on\"");
        if ((spacingMask & kSpacingAfter) != 0)
            out << u" w:after=\"" << Unsigned(after) << u"\"";
        if ((spacingMask & kSpacingAfterLines) != 0)
            out << (docx ? u" w:afterLines=\"" : u" w:after-lines=\"") << Whole(afterLines) << u"\"";
        if ((spacingMask & kSpacingAfterAuto) != 0)
            out << (docx ? u" w:afterAutospacing=\"on\"" : u" w:after-autospacing=\"on\"");
        // The height means nothing without its rule, so both bits are required before either
        // attribute is written.
        if ((spacingMask & kSpacingLine) != 0 && (spacingMask & kSpacingLineRule) != 0)
            out << u" w:line=\"" << Whole(line) << u"\"" << (docx ? u" w:lineRule=\"" : u" w:line-rule=\"") << lineRule
                << u"\"";
        out << u"/>\n";
    }
    if (indentMask != 0) {
        // Left and right indents are signed twips, a hanging or first-line
        // indent unsigned twips, the character counts integers.
        struct Indent {
            const float* value;
            const char16_t* docxName;
            const char16_t* wordmlName;
            bool isUnsigned;
        };
        // The position in this table is the bit in indentMask: left is 0x1, hanging 0x10 and
        // firstLine 0x40. GetLeftIndentCm and the hanging test below rely on these bits, and the
        // loop's 8 must match the number of entries.
        const Indent indents[] = {{&left, u"left", u"left", false}, {&leftChars, u"leftChars", u"left-chars", false},
            {&right, u"right", u"right", false}, {&rightChars, u"rightChars", u"right-chars", false},
            {&hanging, u"hanging", u"hanging", true}, {&hangingChars, u"hangingChars", u"hanging-chars", false},
            {&firstLine, u"firstLine", u"first-line", true},
            {&firstLineChars, u"firstLineChars", u"first-line-chars", false}};
        out << u"<w:ind";
        for (size_t i = 0; i < 8; ++i) {
            if ((indentMask & (1u << i)) == 0)
                continue;
            float value = *indents[i].value;
            const char16_t* name = docx ? indents[i].docxName : indents[i].wordmlName;
            // A first line that starts left of the others hangs.
            if (indents[i].value == &firstLine && value < 0 && (indentMask & 0x10) == 0) {
                // A first line of -200 goes out as hanging 200. With the hanging bit set the name
                // stays, since the same attribute twice would make the XML malformed, and Unsigned
                // then turns the negative value into 0.
                value = -value;
                name = u"hanging";
            }
            out << u" w:" << name << u"=\"" << (indents[i].isUnsigned ? Unsigned(value) : Whole(value)) << u"\"";
        }
        out << u"/>\n";
    }
    if ((paragraphMask & kParagraphJustification) != 0)
        out << u"<w:jc w:val=\"" << Pick(kJustifications, justification) << u"\"/>\n";
    if ((paragraphMask & kParagraphTextAlignment) != 0)
        out << u"<w:textAlignment w:val=\"" << Pick(kTextAlignments, textAlignment) << u"\"/>\n";
    if ((paragraphMask & kParagraphTextDirection) != 0)
        out << u"<w:textDirection w:val=\"" << Pick(kTextDirections, textDirection) << u"\"/>\n";
    if ((paragraphMask & kParagraphBidi) != 0)
        out << u"<w:bidi w:val=\"on\"/>\n";
    if (!tabStops.empty()) {
        out << u"<w:tabs>\n";
        // Stops are held in centimetres, unlike the indents, which are in twips: a stop at 2.54 is
        // written as 1440.
        for (const float stop : tabStops)
            out << u"<w:tab w:val=\"left\" w:pos=\"" << Whole(CmToTwips(stop)) << u"\"/>\n";
        out << u"</w:tabs>\n";
    }
    return out.str();
}

// The properties must stand before the runs inside w:p, which is why the runs wait in runBuffer. A
// column break goes ahead of them so that the whole text moves to the next column. The buffer is
// not emptied here, so without a Reset these runs would appear again in the next paragraph.
void ParagraphProperty::WriteParagraph()
{
    const std::u16string properties = GetParagraphPropertiesXml();
    WriteElement(*target, [&](Common::Utf16Stream& to) {
        to << u"<w:p>\n<w:pPr>\n" << properties << u"</w:pPr>\n";
        if (columnBreak)
            to << u"<w:r>\n<w:br w:type=\"column\"/>\n</w:r>\n";
        to << runBuffer.str() << u"</w:p>\n";
    });
    atStart = false;
}

// The break is a run of its own in the buffer and neither uses nor clears the selected run
// properties.
void ParagraphProperty::WriteLineBreak()
{
    runBuffer << u"<w:r>\n<w:br />\n</w:r>\n";
}

// Moves from previous to position, both in centimetres, with as many tabs as there are stops on
// the way. It returns where the text now stands: the rounded position if tabs were written,
// otherwise the rounded previous one.
float ParagraphProperty::WriteTabs(float position, float previous)
{
    const float p = RoundTo3(position);
    const float q = RoundTo3(previous);
    int count = 0;
    if (p >= 0.01f && p > q) {
        // With stops at 1, 2 and 3, going from 0.5 to 3 counts 1 and 2 as passed and 3 as reached,
        // so three tabs. The search ends at an exact match, so the stops must be in ascending
        // order and rounded as by RoundTo3. A passed stop no more than 0.02 cm after the previous
        // position is not counted.
        for (const float stop : tabStops) {
            if (stop == p) {
                ++count;
                break;
            }
            if (stop < p && stop > q + 0.02f)
                ++count;
        }
    }
    // The limit is tested on the tabs already written, so a group of tabs is written whole or not
    // at all.
    if (count == 0 || tabsWritten > kMaxTabsPerParagraph)
        return q;
    tabsWritten += count;
    runBuffer << u"<w:r>\n";
    for (int i = 0; i < count; ++i)
        runBuffer << u"<w:tab/>\n";
    runBuffer << u"<w:t></w:t>\n</w:r>\n";
    // A link straight after the tabs counts as the paragraph's start again, so WriteRun puts its
    // space run before it.
    atStart = true;
    return p;
}

// Turns the stored twips back into centimetres: 720 gives 1.27. Without the left bit the field may
// hold an old value, so 0 is returned.
float ParagraphProperty::GetLeftIndentCm() const
{
    return (indentMask & 0x1) != 0 ? left / kTwipsPerCm : 0;
}

SectionProperty::SectionProperty(Common::Utf16Stream& targetStream, Dialect dialect)
    : wordVersion(dialect.wordVersion), docx(dialect.docx), target(&targetStream)
{
    target->SetPrecision(3);
}

// Must come before the section's paragraphs, since it writes the opening wrapper in the 2003
// dialect. It also drops the previous section's selections.
void SectionProperty::BeginSection()
{
    sectionMask = 0;
    marginMask = 0;
    columns.clear();
    bottom = CmToTwips(0);
    // Selecting the bottom margin makes marginMask non-zero, so w:pgMar is written even if no
    // other margin is set.
    marginMask |= 0x8;
    // A DOCX body has no section wrappers (readers that do not know the
    // 2003 hint element skip everything inside it); a section ends with
    // the properties of its last paragraph.
    if (!docx) {
        WriteElement(*target, [](Common::Utf16Stream& to) { to << u"<wx:sect>\n"; });
    }
}

// Ends a section that others follow. Its properties have to sit in a paragraph, so an extra one is
// written for them, with an exact line of 20 twips, one point, to take little room.
void SectionProperty::WriteSectionBreak(bool nextPage)
{
    sectionType = nextPage ? 0 : 2;
    // The page size is always selected here, so pageWidth and pageHeight must be set before the
    // section is closed.
    sectionMask |= kSectionType | kSectionPageSize;
    ParagraphProperty paragraph(*target, Dialect{wordVersion, docx});
    paragraph.line = 20;
    paragraph.lineRule = u"exact";
    paragraph.spacingMask = kSpacingLine | kSpacingLineRule;
    const std::u16string paragraphXml = paragraph.GetParagraphPropertiesXml();
    const std::u16string sectionXml = GetSectionPropertiesXml();
    WriteElement(*target, [&](Common::Utf16Stream& to) {
        to << u"<w:p>\n<w:pPr>\n"
           << paragraphXml << u"<w:sectPr>\n"
           << sectionXml << u"</w:sectPr>\n</w:pPr>\n</w:p>\n";
        if (!docx)
            to << u"</wx:sect>\n";
    });
}

// Ends the last section, whose properties stand directly in the body and not in a paragraph. The
// 2003 wrapper is therefore closed before them, whereas WriteSectionBreak closes it after its
// paragraph.
void SectionProperty::EndSection(bool nextPage)
{
    sectionType = nextPage ? 0 : 2;
    sectionMask |= kSectionType | kSectionPageSize;
    const std::u16string sectionXml = GetSectionPropertiesXml();
    WriteElement(*target, [&](Common::Utf16Stream& to) {
        if (!docx)
            to << u"</wx:sect>\n";
        to << u"<w:sectPr>\n" << sectionXml << u"</w:sectPr>\n";
    });
}

// Replaces all columns with fresh ones, so widths and spaces must be set after this call. A count
// below 1 changes nothing.
void SectionProperty::SetColumns(int count)
{
    if (count < 1)
        return;
    columnCount = count;
    columns.assign(static_cast<size_t>(count), Column{});
    sectionMask |= kSectionColumns;
}

std::u16string SectionProperty::GetSectionPropertiesXml() const
{
    XmlBuilder out;
    if ((sectionMask & kSectionType) != 0)
        out << u"<w:type w:val=\"" << SectionTypeName(sectionType, docx) << u"\"/>\n";
    if ((sectionMask & kSectionPageSize) != 0)
        out << u"<w:pgSz w:w=\"" << Unsigned(pageWidth) << u"\" w:h=\"" << Unsigned(pageHeight) << u"\"/>\n";
    if (marginMask != 0) {
        // Every margin attribute is required: those not selected are 0.
        // The top and bottom margins are signed, the others unsigned.
        struct Margin {
            const char16_t* name;
            float value;
            uint32_t bit;
            bool isSigned;
        };
        // The gutter has no bit, so the mask test below fails for it and it is written as 0.
        const Margin margins[] = {{u"left", left, 0x1, false}, {u"top", top, 0x2, true}, {u"right", right, 0x4, false},
            {u"bottom", bottom, 0x8, true}, {u"header", header, 0x10, false}, {u"footer", footer, 0x20, false},
            {u"gutter", 0, 0, false}};
        out << u"<w:pgMar ";
        for (const Margin& margin : margins) {
            const float value = (marginMask & margin.bit) != 0 ? margin.value : 0;
            out << u"w:" << margin.name << u"=\"" << (margin.isSigned ? Whole(value) : Unsigned(value)) << u"\" ";
        }
        out << u"/>\n";
    }
    if ((sectionMask & kSectionColumns) != 0) {
        out << u"<w:cols w:num=\"" << static_cast<int32_t>(columnCount) << u"\" w:equalWidth=\"off\">\n";
        // Both limits are needed: BeginSection empties columns but leaves columnCount as it was.
        for (size_t i = 0; i < columns.size() && static_cast<int>(i) < columnCount; ++i) {
            const Column& column = columns[i];
            if (column.mask == 0)
                continue;
            out << u"<w:col";
            if ((column.mask & 0x1) != 0)
                out << u" w:w=\"" << Unsigned(column.width) << u"\"";
            if ((column.mask & 0x2) != 0)
                out << u" w:space=\"" << Unsigned(column.space) << u"\"";
            out << u"/>\n";
        }
        out << u"</w:cols>\n";
    }
    if ((sectionMask & kSectionVerticalAlignment) != 0)
        out << u"<w:vAlign w:val=\"" << Pick(kVerticalAlignments, verticalAlignment) << u"\"/>\n";
    if ((sectionMask & kSectionTextDirection) != 0)
        out << u"<w:textDirection w:val=\"" << Pick(kTextDirections, textDirection) << u"\"/>\n";
    if ((sectionMask & kSectionBidi) != 0 && bidi)
        out << u"<w:bidi w:val=\"on\"/>\n";
    return out.str();
}

} // namespace Converter::WordConverter
