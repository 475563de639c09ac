#include "docx/WordMainContentTable.h"

#include "docx/MainStream.h"
#include "docx/TableWriter.h"
#include "docx/TextBlockWriter.h"

#include <algorithm>
#include <cmath>

namespace Converter::WordConverter {

namespace {

constexpr float kTwipsPerCm = 566.92914f;
// The page sizes Word accepts.
constexpr float kMinimumPageSide = 0.26f;
constexpr float kMaximumPageSide = 55.87f;
// A column narrower than half an inch cannot hold text in Word.
constexpr float kMinimumColumnWidth = 1.27f;
// One point: the top margin leaves room for the first line's leading.
constexpr float kOnePointCm = 1 / 28.35f;

float Top(const Math::Rectangle& box)
{
    return std::min(box.y1, box.y2);
}

float Bottom(const Math::Rectangle& box)
{
    return std::max(box.y1, box.y2);
}

// Column kinds: the only column, or the first, middle and last of several.
constexpr int kMiddleColumn = 0;
constexpr int kFirstColumn = 1;
constexpr int kLastColumn = 2;
constexpr int kOnlyColumn = 3;

} // namespace

WordMainContentTable::WordMainContentTable(CancelCheck cancelCheck, ProgressCallback progressCallback,
    std::shared_ptr<GlobalContext> context, float* position, float step)
    : MainContentTable(position, std::move(progressCallback), std::move(cancelCheck), step),
      context_(std::move(context))
{
}

Dialect WordMainContentTable::GetDialect() const
{
    return Dialect{context_->wordVersion, context_->docx};
}

void WordMainContentTable::WritePage(float width, float height, int kind)
{
    Common::Utf16Stream& body = context_->stream->Stream();
    section_ = std::make_shared<SectionProperty>(body, GetDialect());
    SectionProperty& section = *section_;
    section.pageWidth = CmToTwips(std::clamp(width, kMinimumPageSide, kMaximumPageSide));
    section.pageHeight = CmToTwips(std::clamp(height, kMinimumPageSide, kMaximumPageSide));
    section.sectionMask |= kSectionPageSize;
    if (rows.empty()) {
        WriteEmptyPage(kind);
        return;
    }
    if (Cancelled())
        return;
    bool firstPage = kind == kFirstPage || kind == kOnlyPage;
    bool lastPage = kind == kLastPage || kind == kOnlyPage;
    if (context_->useWord && context_->wordVersion >= 12) {
        // Every page is a document of its own that Word appends.
        firstPage = false;
        lastPage = true;
        section.BeginSection();
        section.WriteSectionBreak(true);
        ParagraphProperty empty(body, GetDialect());
        empty.Reset(false);
        empty.WriteParagraph();
    }
    // One set of margins for the whole page: a reader lays a page out at
    // the margins of one of its sections, so sections that followed each
    // band's width would make every other band wrap at the wrong edge.
    // The bands' own widths are their paragraphs' indents. Consecutive
    // bands of one column share a section; a band of newspaper columns
    // has a continuous section of its own.
    const float top = Top(rect);
    contentLeft_ = std::max(rect.x1, 0.0f);
    contentRight_ = std::max(rect.x2, contentLeft_ + kMinimumColumnWidth);
    float y = top;
    size_t sectionsWritten = 0;
    for (size_t r = 0; r < rows.size();) {
        if (Cancelled())
            break;
        size_t end = r + 1;
        if (rows[r].columns.size() == 1) {
            while (end < rows.size() && rows[end].columns.size() == 1)
                ++end;
        }
        section.BeginSection();
        section.top = CmToTwips(std::max(top - kOnePointCm, 0.0f));
        section.bottom = 0;
        section.left = CmToTwips(contentLeft_);
        section.right = CmToTwips(std::max(section.pageWidth / kTwipsPerCm - contentRight_ - 0.01f, 0.0f));
        section.marginMask |= 0x1 | 0x2 | 0x4 | 0x8;
        for (size_t k = r; k < end && !Cancelled(); ++k)
            y += WriteRow(k, y);
        const bool nextPage = sectionsWritten == 0 && !firstPage;
        ++sectionsWritten;
        if (end == rows.size() && lastPage)
            section.EndSection(nextPage);
        else
            section.WriteSectionBreak(nextPage);
        r = end;
    }
}

float WordMainContentTable::WriteRow(size_t r, float y)
{
    SectionProperty& section = *section_;
    const RowRecord& row = rows[r];
    const size_t count = row.columns.size();
    if (count > 1)
        section.SetColumns(static_cast<int>(count));
    float tallest = 0;
    for (size_t c = 0; c < count; ++c) {
        if (Cancelled())
            break;
        // The first column reaches to the page's left margin and the last
        // to its right one; the paragraphs' indents place the text inside.
        ColumnRecord column = row.columns[c];
        if (c == 0)
            column.rect.x1 = std::min(column.rect.x1, contentLeft_);
        if (c + 1 == count)
            column.rect.x2 = std::max(column.rect.x2, contentRight_);
        const int kind = count == 1 ? kOnlyColumn
            : c + 1 == count        ? kLastColumn
            : c == 0                ? kFirstColumn
                                    : kMiddleColumn;
        const float width = std::max(std::fabs(column.rect.x2 - column.rect.x1), kMinimumColumnWidth);
        const bool described = static_cast<int>(c) < section.columnCount && c < section.columns.size();
        if (kind != kOnlyColumn && described) {
            // 0.01 cm more than the text: Word wraps a line that fills its
            // column exactly.
            section.columns[c].width = std::floor(width * kTwipsPerCm + 5.669291f + 0.5f);
            section.columns[c].mask |= 0x1;
        }
        if ((kind == kMiddleColumn || kind == kFirstColumn) && described) {
            section.columns[c].space = CmToTwips(std::max(row.columns[c + 1].rect.x1 - column.rect.x2, 0.0f));
            section.columns[c].mask |= 0x2;
        }
        const float overlap = r + 1 < rows.size() ? std::min(Top(rows[r + 1].rect) - Bottom(column.rect), 0.0f) : 0;
        tallest = std::max(tallest, WriteColumn(column, y, overlap, kind));
    }
    return tallest;
}

float WordMainContentTable::WriteColumn(const ColumnRecord& column, float y, float overlap, int columnKind)
{
    ParagraphProperty paragraph(context_->stream->Stream(), GetDialect());
    float total = 0;
    const size_t count = column.objects.size();
    for (size_t k = 0; k < count; ++k) {
        if (Cancelled())
            break;
        // Every column after the first of a band starts with a column break.
        paragraph.Reset(k == 0 && (columnKind == kMiddleColumn || columnKind == kLastColumn));
        const Math::Rectangle box = column.objects[k]->GetBoundingBox();
        const float before = Top(box) - y;
        const float adjustment = k + 1 == count
            ? std::min(overlap, 0.0f)
            : std::max(Top(column.objects[k + 1]->GetBoundingBox()) - Bottom(box), 0.0f);
        float height = 0;
        if (const auto* table = dynamic_cast<const TableObject*>(column.objects[k].get())) {
            height = WriteFlowTable(paragraph, *table, column, before);
            y += std::max(before, 0.0f) + height;
            total += std::max(before, 0.0f) + height;
            *exportPosition += exportStep;
            progress(*exportPosition);
            continue;
        }
        if (dynamic_cast<const TextObject*>(column.objects[k].get()))
            height = WriteTextBlockParagraphs(*context_, paragraph, column, k, before, adjustment, false);
        y += std::max(before, 0.0f) + height;
        total += std::max(before, 0.0f) + height;
        paragraph.WriteParagraph();
        *exportPosition += exportStep;
        progress(*exportPosition);
    }
    return total;
}

float WordMainContentTable::WriteFlowTable(ParagraphProperty& paragraph, const TableObject& table,
    const ColumnRecord& column, float before)
{
    // The space above the table (and a column break the paragraph holds) in
    // a paragraph of that exact height; a table cannot take spacing of its
    // own. Then the table, and a paragraph of one point after it: two tables
    // in a row would join into one.
    const float space = std::max(before, kOnePointCm);
    paragraph.line = CmToTwips(space);
    paragraph.lineRule = u"exact";
    paragraph.spacingMask |= kSpacingLine | kSpacingLineRule;
    paragraph.WriteParagraph();
    Common::Utf16Stream& body = context_->stream->Stream();
    body << TableWriter(*context_).WriteFlowTable(table, table.rect.x1 - column.rect.x1);
    ParagraphProperty after(body, GetDialect());
    after.Reset(false);
    after.line = CmToTwips(kOnePointCm);
    after.lineRule = u"exact";
    after.spacingMask |= kSpacingLine | kSpacingLineRule;
    after.WriteParagraph();
    const float height = std::fabs(table.rect.y1 - table.rect.y2);
    return space - std::max(before, 0.0f) + height + kOnePointCm;
}

void WordMainContentTable::WriteEmptyPage(int kind)
{
    SectionProperty& section = *section_;
    section.BeginSection();
    if (context_->useWord && context_->wordVersion >= 12) {
        section.WriteSectionBreak(false);
        section.BeginSection();
        section.EndSection(true);
        return;
    }
    switch (kind) {
    case kMiddlePage: section.WriteSectionBreak(true); break;
    case kFirstPage: section.WriteSectionBreak(false); break;
    case kLastPage: section.EndSection(true); break;
    case kOnlyPage: section.EndSection(false); break;
    default: break;
    }
}

} // namespace Converter::WordConverter
