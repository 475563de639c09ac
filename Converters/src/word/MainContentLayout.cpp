#include "word/MainContentLayout.h"

#include "word/TextLayersBuilder.h"

#include "converter/OverlapGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Converter {

namespace {

// A flow text block narrower than this (half an inch) cannot hold a line
// of the flow and is written as a floating object instead.
constexpr float kMinimumFlowWidth = 1.27f;
constexpr float kDegenerate = 0.0001f;
// Newspaper columns are at least this wide and hold at least this much
// text (cm, some four lines): narrower or shorter side-by-side groups are a
// code block whose tokens line up, a running head with its page number, a
// caption beside a figure.
constexpr float kMinimumNewspaperWidth = 4.5f;
constexpr float kMinimumNewspaperHeight = 1.5f;
// Each newspaper column fills at least this share of its band's height.
constexpr float kNewspaperFill = 0.4f;

float Top(const Math::Rectangle& box)
{
    return std::min(box.y1, box.y2);
}

float Bottom(const Math::Rectangle& box)
{
    return std::max(box.y1, box.y2);
}

bool IsDegenerate(const Math::Rectangle& box)
{
    return std::fabs(box.x2 - box.x1) < kDegenerate || std::fabs(box.y2 - box.y1) < kDegenerate;
}

// The running union of the layout: a degenerate running rectangle is
// replaced, a degenerate addition ignored.
void UniteInto(Math::Rectangle& running, const Math::Rectangle& box)
{
    if (IsDegenerate(running)) {
        running = box;
        return;
    }
    if (IsDegenerate(box))
        return;
    const float top = std::min(Top(running), Top(box));
    const float bottom = std::max(Bottom(running), Bottom(box));
    const bool lowerEdgeFirst = running.y1 >= running.y2;
    running.x1 = std::min(running.x1, box.x1);
    running.x2 = std::max(running.x2, box.x2);
    running.y1 = lowerEdgeFirst ? bottom : top;
    running.y2 = lowerEdgeFirst ? top : bottom;
}

// The column boundaries of the largest table the Word writer writes.
constexpr size_t kMaxFlowTableBoundaries = 63;

void ClearFlowOutsidePage(const ExtractedObjectList& objects, const Math::Rectangle& page)
{
    const float left = std::min(page.x1, page.x2);
    const float right = std::max(page.x1, page.x2);
    for (const auto& object : objects) {
        if (!object->IsFlowText())
            continue;
        const Math::Rectangle box = object->GetBoundingBox();
        const bool inside = box.x1 >= left && box.x2 <= right && Top(box) >= Top(page) && Bottom(box) <= Bottom(page);
        if (!inside || std::fabs(box.x2 - box.x1) < kMinimumFlowWidth)
            object->ClearFlowText();
    }
}

// The objects grouped by overlap of their intervals on one axis (touching
// counts). Each object in turn absorbs every group its interval meets, the
// first such group in the list first, as the widened interval meets more;
// its group then holds the object and after it the absorbed groups'
// objects in the order they were absorbed, and goes to the end of the
// list. The objects are kept in reverse while the groups are built, so that
// a group that absorbs a large one appends to it instead of copying it:
// one spot printed thousands of times stays linear.
std::vector<ObjectGroup> GroupByAxis(const ExtractedObjectList& objects, bool vertical)
{
    struct Building {
        float low;
        float high;
        ExtractedObjectList reversed;
    };
    std::vector<Building> groups;
    std::vector<Building> absorbed;
    for (const auto& object : objects) {
        const Math::Rectangle box = object->GetBoundingBox();
        float low = vertical ? Top(box) : box.x1;
        float high = vertical ? Bottom(box) : box.x2;
        absorbed.clear();
        for (bool merged = true; merged;) {
            merged = false;
            for (auto it = groups.begin(); it != groups.end(); ++it) {
                if (high >= it->low && low <= it->high) {
                    low = std::min(low, it->low);
                    high = std::max(high, it->high);
                    absorbed.push_back(std::move(*it));
                    groups.erase(it);
                    merged = true;
                    break;
                }
            }
        }
        Building group{low, high, {}};
        if (!absorbed.empty()) {
            group.reversed = std::move(absorbed.back().reversed);
            for (size_t i = absorbed.size() - 1; i-- > 0;)
                group.reversed.insert(group.reversed.end(), absorbed[i].reversed.begin(), absorbed[i].reversed.end());
        }
        group.reversed.push_back(object);
        groups.push_back(std::move(group));
    }
    std::vector<ObjectGroup> result;
    result.reserve(groups.size());
    for (Building& group : groups) {
        ObjectGroup out;
        out.low = group.low;
        out.high = group.high;
        out.objects.assign(group.reversed.rbegin(), group.reversed.rend());
        result.push_back(std::move(out));
    }
    return result;
}

// Later objects of a column that share vertical extent with an earlier one
// would be written on top of it: they become floating objects behind the
// flow. A table's rules reach a little past its text, and the line above
// or below it a little into them: next to a table, an overlap below
// kTableSlack does not count.
void CleanColumn(ExtractedObjectList& column, ExtractedObjectList& backList)
{
    for (size_t i = 0; i < column.size(); ++i) {
        const Math::Rectangle kept = column[i]->GetBoundingBox();
        const bool keptTable = IsFlowTable(*column[i]);
        size_t out = i + 1;
        for (size_t j = i + 1; j < column.size(); ++j) {
            const Math::Rectangle box = column[j]->GetBoundingBox();
            const float slack = keptTable || IsFlowTable(*column[j]) ? kTableSlack : 0;
            const bool below = Top(box) + slack > Bottom(kept);
            const bool above = Bottom(box) - slack < Top(kept);
            if (below || above)
                column[out++] = std::move(column[j]);
            else
                backList.push_back(std::move(column[j]));
        }
        column.resize(out);
    }
}

float Width(const ObjectGroup& group)
{
    return group.high - group.low;
}

float HeightOf(const ExtractedObjectList& objects)
{
    float height = 0;
    for (const auto& object : objects)
        height += std::fabs(object->GetBoundingBox().y1 - object->GetBoundingBox().y2);
    return height;
}

// A band whose side-by-side groups are columns of running text, which a
// section of newspaper columns reproduces.
bool IsNewspaperBand(const ObjectGroup& band, const std::vector<ObjectGroup>& columns)
{
    const float height = band.high - band.low;
    if (columns.size() < 2)
        return false;
    return std::all_of(columns.begin(), columns.end(), [&](const ObjectGroup& column) {
        const float text = HeightOf(column.objects);
        return Width(column) >= kMinimumNewspaperWidth && text >= kMinimumNewspaperHeight
            && text >= kNewspaperFill * height;
    });
}

// A band that is not newspaper columns keeps its widest group in the flow;
// the others float at their places.
void KeepWidestColumn(std::vector<ObjectGroup>& columns, ExtractedObjectList& backList)
{
    if (columns.size() < 2)
        return;
    const auto widest = std::max_element(columns.begin(), columns.end(),
        [](const ObjectGroup& a, const ObjectGroup& b) { return Width(a) < Width(b); });
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        if (it != widest)
            backList.insert(backList.end(), it->objects.begin(), it->objects.end());
    }
    ObjectGroup kept = std::move(*widest);
    columns.clear();
    columns.push_back(std::move(kept));
}

RowRecord MakeRow(const std::vector<ObjectGroup>& columns)
{
    RowRecord row;
    for (const ObjectGroup& group : columns) {
        ColumnRecord column;
        column.objects = group.objects;
        if (!column.objects.empty()) {
            column.rect = column.objects.front()->GetBoundingBox();
            for (size_t i = 1; i < column.objects.size(); ++i)
                UniteInto(column.rect, column.objects[i]->GetBoundingBox());
        }
        if (row.columns.empty())
            row.rect = column.rect;
        else
            UniteInto(row.rect, column.rect);
        row.columns.push_back(std::move(column));
    }
    for (ColumnRecord& column : row.columns) {
        column.rect.y1 = row.rect.y1;
        column.rect.y2 = row.rect.y2;
    }
    return row;
}

void SortReadingOrder(MainContentTable& table)
{
    std::sort(table.rows.begin(), table.rows.end(),
        [](const RowRecord& a, const RowRecord& b) { return Top(a.rect) < Top(b.rect); });
    for (RowRecord& row : table.rows) {
        std::sort(row.columns.begin(), row.columns.end(),
            [](const ColumnRecord& a, const ColumnRecord& b) { return a.rect.x1 < b.rect.x1; });
        for (ColumnRecord& column : row.columns) {
            std::sort(column.objects.begin(), column.objects.end(),
                [](const ExtractedObjectPtr& a, const ExtractedObjectPtr& b) {
                    const Math::Rectangle boxA = a->GetBoundingBox();
                    const Math::Rectangle boxB = b->GetBoundingBox();
                    if (Top(boxA) != Top(boxB))
                        return Top(boxA) < Top(boxB);
                    return boxA.x1 < boxB.x1;
                });
        }
    }
}

// Appends the run to the joined runs: to the last one when the formats and
// attachments agree, with a blank before it when it starts another object,
// line or paragraph. False for a run without text.
bool AppendStackedRun(std::vector<Preprocessing::TextParams>& runs, const Preprocessing::TextParams& run, bool blank)
{
    if (run.text.empty())
        return false;
    if (!runs.empty()) {
        Preprocessing::TextParams& last = runs.back();
        if (blank && last.text.back() != u' ' && run.text.front() != u' ')
            last.text += u' ';
        if (IsSameFormat(last, run) && last.attachments == run.attachments && run.attachments.size() <= 1) {
            last.text += run.text;
            return true;
        }
    }
    Preprocessing::TextParams joined = run;
    joined.runBreak = false;
    joined.runOffset = 0;
    runs.push_back(std::move(joined));
    return true;
}

std::shared_ptr<TextObject> JoinPile(const ExtractedObjectList& objects, const std::vector<size_t>& members)
{
    Math::Rectangle box = objects[members.front()]->GetBoundingBox();
    for (const size_t member : members)
        UniteInto(box, objects[member]->GetBoundingBox());
    auto joined = std::make_shared<TextObject>(ObjectFrame{box, 0, false});
    joined->ClearFlowText();
    joined->stacked = true;
    Preprocessing::ParagraphEntry entry;
    bool blank = false;
    for (const size_t member : members) {
        for (const Preprocessing::ParagraphEntry& paragraph :
            static_cast<const TextObject&>(*objects[member]).paragraphs) {
            for (const Preprocessing::TextParams& run : paragraph.runs) {
                if (AppendStackedRun(entry.runs, run, blank))
                    blank = run.runBreak;
            }
            blank = blank || !entry.runs.empty();
        }
    }
    joined->paragraphs.push_back(std::move(entry));
    return joined;
}

} // namespace

void JoinStackedText(ExtractedObjectList& objects)
{
    if (objects.size() <= kStackedTextDepth)
        return;
    std::vector<Core::OverlapGrid::Box> boxes(objects.size());
    std::vector<bool> upright(objects.size(), false);
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto* text = dynamic_cast<const TextObject*>(objects[i].get());
        if (!text || text->angle != 0 || text->mirrored)
            continue;
        const Math::Rectangle r = text->GetBoundingBox();
        upright[i] = Core::OverlapGrid::FromCorners(r.x1, r.y1, r.x2, r.y2, boxes[i]);
    }
    const std::vector<size_t> first = Core::FindPiles(boxes, upright, kStackedTextDepth);
    std::vector<std::vector<size_t>> piles(objects.size());
    bool any = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (first[i] != SIZE_MAX) {
            piles[first[i]].push_back(i);
            any = true;
        }
    }
    if (!any)
        return;
    size_t out = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (first[i] != SIZE_MAX && first[i] != i)
            continue;
        objects[out++] = first[i] == i ? JoinPile(objects, piles[i]) : std::move(objects[i]);
    }
    objects.resize(out);
}

bool IsFlowTable(const ExtractedObject& object)
{
    const auto* table = dynamic_cast<const TableObject*>(&object);
    return table && table->rowCount > 0 && table->columnBoundaries.size() >= 2
        && table->columnBoundaries.size() <= kMaxFlowTableBoundaries
        && table->rowBoundaries.size() == static_cast<size_t>(table->rowCount) + 1;
}

MainContentTable::MainContentTable(float* position, ProgressCallback progressCallback, CancelCheck cancelCheck,
    float step)
    : exportPosition(position),
      exportStep(step),
      progress(std::move(progressCallback)),
      isCancelled(std::move(cancelCheck))
{
}

void LayOutMainContent(LayoutRequest& request)
{
    if (!request.objects || request.objects->empty() || !request.table || !request.backList || !request.frontList)
        return;
    ClearFlowOutsidePage(*request.objects, request.pageRect);
    {
        TextLayersBuilder builder(request.objects, request.flow, *request.backList, *request.frontList);
        builder.Build();
    }
    request.bands = GroupByAxis(request.flow, true);
    request.flow.clear();
    MainContentTable& table = *request.table;
    for (const ObjectGroup& band : request.bands) {
        std::vector<ObjectGroup> columns = GroupByAxis(band.objects, false);
        if (!IsNewspaperBand(band, columns))
            KeepWidestColumn(columns, *request.backList);
        for (ObjectGroup& column : columns)
            CleanColumn(column.objects, *request.backList);
        table.rows.push_back(MakeRow(columns));
    }
    if (!table.rows.empty()) {
        table.rect = table.rows.front().rect;
        for (size_t i = 1; i < table.rows.size(); ++i)
            UniteInto(table.rect, table.rows[i].rect);
    }
    SortReadingOrder(table);
}

float GetVerticalGap(const ExtractedObject& first, const ExtractedObject& second)
{
    return std::max(0.0f, Top(second.GetBoundingBox()) - Bottom(first.GetBoundingBox()));
}

} // namespace Converter
