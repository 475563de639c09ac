// The page's main flow written as Word sections: the page's margins are
// those of its whole flow, consecutive one-column bands share a section
// and a band of newspaper columns has one of its own; every text block of
// a column becomes paragraphs whose indents give its width and whose
// spacing reproduces the vertical layout. The first band
// of a page decides, by its section type, whether the page starts anew.
#pragma once

#include "docx/GlobalContext.h"
#include "docx/Properties.h"
#include "word/MainContentLayout.h"

#include <memory>

namespace Converter::WordConverter {

// Where a page stands in the range.
enum PageKind : int {
    kMiddlePage = 2,
    kFirstPage = 3,
    kLastPage = 4,
    kOnlyPage = 5,
};

class WordMainContentTable : public MainContentTable {
public:
    WordMainContentTable(CancelCheck isCancelled, ProgressCallback progress, std::shared_ptr<GlobalContext> context,
        float* exportPosition, float exportStep);

    // Page size in centimetres; kind one of PageKind.
    void WritePage(float width, float height, int kind);
    // Returns the height of the band (its tallest column).
    float WriteRow(size_t row, float y);
    // Returns the height of the column's text. overlap is not positive.
    float WriteColumn(const ColumnRecord& column, float y, float overlap, int columnKind);
    void WriteEmptyPage(int kind);
    // A table of the flow: the space before it, the table in the body, a
    // point after it. Returns the height written past `before`.
    float WriteFlowTable(ParagraphProperty& paragraph, const TableObject& table, const ColumnRecord& column,
        float before);

    const std::shared_ptr<SectionProperty>& Section() const { return section_; }

private:
    Dialect GetDialect() const;
    bool Cancelled() const { return isCancelled(); }

    std::shared_ptr<GlobalContext> context_;
    std::shared_ptr<SectionProperty> section_;
    // The left and right edges of the page's flow (cm): the margins of
    // every section of the page.
    float contentLeft_ = 0;
    float contentRight_ = 0;
};

} // namespace Converter::WordConverter
