// Tables ruled in part: the text of a table's band completes its grid. A
// ruling stops where the drawing stops, not where the table does: a box
// around some columns, a grid on the inner cells, rules above and below
// only. Where the text on both sides of a missing stretch of a grid line is
// separate, the line goes on (invisibly); text beside the ruled area that
// keeps to its rows adds columns; gaps that run through all the text of a
// table without rulings in them divide it.
#include "converter/TableGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Converter {

namespace {

// Slack of the crossing tests: a glyph box that reaches a line by less than
// this does not cross it.
constexpr float kTouch = 0.5f;
// Columns added beside the ruled area, at most, per side.
constexpr int kMaxAddedColumns = 16;

struct Box {
    float x0, y0, x1, y1;
    float CentreX() const { return 0.5f * (x0 + x1); }
    float CentreY() const { return 0.5f * (y0 + y1); }
    float Height() const { return y1 - y0; }
};

std::vector<Box> Boxes(const std::vector<Math::Rectangle>& phrases)
{
    std::vector<Box> out;
    out.reserve(phrases.size());
    for (const Math::Rectangle& r : phrases) {
        const Box box{std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
        if (std::isfinite(box.x0) && std::isfinite(box.x1) && std::isfinite(box.y0) && std::isfinite(box.y1)
            && box.x1 > box.x0 && box.y1 > box.y0)
            out.push_back(box);
    }
    return out;
}

float MedianHeight(const std::vector<Box>& boxes)
{
    std::vector<float> heights;
    for (const Box& b : boxes)
        heights.push_back(b.Height());
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

class BandGrid {
public:
    BandGrid(RulingGrid& grid, std::vector<Box> boxes) : g(grid), text(std::move(boxes)) {}

    void AddOutsideColumns(bool right);
    void ContinueRows();
    void ContinueColumns();
    // `factor` times the text's median height is the narrowest gap taken.
    void DivideByGaps(float factor);
    void DivideRowsByLines();
    bool HasInnerVerticals() const { return HasInnerVerticals(0, Rows() - 1); }

private:
    float X(int c) const { return g.columns[static_cast<size_t>(c)]; }
    float Y(int r) const { return g.rows[static_cast<size_t>(r)]; }
    int Rows() const { return g.RowCount(); }
    int Columns() const { return g.ColumnCount(); }
    bool OnFrame(GridPosition p) const
    {
        return p.row == 0 || p.column == 0 || p.row == Rows() - 1 || p.column == Columns() - 1;
    }
    bool IsJoint(GridPosition p) const { return g.At(p).Occupied() || OnFrame(p); }
    // Gives an unoccupied frame node the frame line passing through it.
    void Join(GridPosition p, int direction);
    bool Crosses(const Box& box, float x0, float x1, float y0, float y1) const
    {
        return box.x0 < x1 - kTouch && box.x1 > x0 + kTouch && box.y0 < y1 - kTouch && box.y1 > y0 + kTouch;
    }
    bool AnyCentreIn(float x0, float x1, float y0, float y1) const;
    // The text whose centre lies inside the frame, between row lines r and
    // r + 1.
    std::vector<Box> BandText(int r) const;
    // The median distance of the text inside from its further column line.
    float InnerPadding() const;
    // Whether text on the box's line overlaps x0..x1.
    bool LineReaches(const Box& box, float x0, float x1) const;
    int InsertColumn(float x);
    bool HasInnerVerticals(int bottom, int top) const;

    RulingGrid& g;
    std::vector<Box> text;
};

float BandGrid::InnerPadding() const
{
    std::vector<float> paddings;
    for (const Box& b : text) {
        if (!(b.CentreX() > X(0) && b.CentreX() < X(Columns() - 1) && b.CentreY() > Y(0)
                && b.CentreY() < Y(Rows() - 1)))
            continue;
        const auto after = std::upper_bound(g.columns.begin(), g.columns.end(), b.CentreX());
        if (after == g.columns.begin() || after == g.columns.end())
            continue;
        paddings.push_back(std::max(0.0f, std::max(b.x0 - *(after - 1), *after - b.x1)));
    }
    if (paddings.empty())
        return 0;
    std::nth_element(paddings.begin(), paddings.begin() + static_cast<std::ptrdiff_t>(paddings.size() / 2),
        paddings.end());
    return paddings[paddings.size() / 2];
}

bool BandGrid::LineReaches(const Box& box, float x0, float x1) const
{
    return std::any_of(text.begin(), text.end(), [&](const Box& b) {
        return std::fabs(b.CentreY() - box.CentreY()) < 0.5f * box.Height() && b.x0 < x1 && b.x1 > x0;
    });
}

std::vector<Box> BandGrid::BandText(int r) const
{
    std::vector<Box> band;
    for (const Box& b : text)
        if (b.CentreX() > X(0) && b.CentreX() < X(Columns() - 1) && b.CentreY() > Y(r) && b.CentreY() < Y(r + 1))
            band.push_back(b);
    return band;
}

bool BandGrid::AnyCentreIn(float x0, float x1, float y0, float y1) const
{
    return std::any_of(text.begin(), text.end(),
        [&](const Box& b) { return b.CentreX() > x0 && b.CentreX() < x1 && b.CentreY() > y0 && b.CentreY() < y1; });
}

void BandGrid::Join(GridPosition p, int direction)
{
    GridNode& node = g.At(p);
    if (!node.Occupied()) {
        if (p.row == 0 || p.row == Rows() - 1) {
            if (p.column > 0)
                node.SetInferred(kLeft);
            if (p.column < Columns() - 1)
                node.SetInferred(kRight);
        }
        if (p.column == 0 || p.column == Columns() - 1) {
            if (p.row > 0)
                node.SetInferred(kDown);
            if (p.row < Rows() - 1)
                node.SetInferred(kUp);
        }
    }
    if (!node.Has(direction))
        node.SetInferred(direction);
}

int BandGrid::InsertColumn(float x)
{
    const auto at = std::lower_bound(g.columns.begin(), g.columns.end(), x);
    const int index = static_cast<int>(at - g.columns.begin());
    g.columns.insert(at, x);
    for (auto& row : g.nodes)
        row.insert(row.begin() + index, GridNode{});
    // A horizontal line that passed here passes on through the new node.
    for (int r = 0; r < Rows(); ++r) {
        for (int c = index - 1; c >= 0; --c) {
            const GridNode& left = g.At({r, c});
            if (!left.Occupied())
                continue;
            if (left.Has(kRight) && index + 1 < Columns()) {
                g.At({r, index}).SetInferred(kLeft);
                g.At({r, index}).SetInferred(kRight);
            }
            break;
        }
    }
    return index;
}

// Text right (or left) of the ruled area that keeps to the table's rows
// and ends with the table (nothing in that column just above or below it)
// is the table's: each such column of text gets a column of the grid.
void BandGrid::AddOutsideColumns(bool right)
{
    const float bottom = Y(0), top = Y(Rows() - 1);
    for (int added = 0; added < kMaxAddedColumns; ++added) {
        const float edge = right ? X(Columns() - 1) : X(0);
        const float width = X(Columns() - 1) - X(0);
        // The nearest text beyond the edge inside the band, and its column:
        // the boxes that overlap it horizontally.
        const Box* nearest = nullptr;
        for (const Box& b : text) {
            const bool beyond = right ? b.x0 >= edge - kTouch : b.x1 <= edge + kTouch;
            if (!beyond || b.y0 < bottom - kTouch || b.y1 > top + kTouch)
                continue;
            if (!nearest || (right ? b.x0 < nearest->x0 : b.x1 > nearest->x1))
                nearest = &b;
        }
        if (!nearest)
            return;
        float x0 = nearest->x0, x1 = nearest->x1;
        float height = 0;
        int count = 0;
        for (bool grown = true; grown;) {
            grown = false;
            for (const Box& b : text)
                if (b.x0 < x1 && b.x1 > x0 && b.CentreY() > bottom && b.CentreY() < top && (b.x0 < x0 || b.x1 > x1)) {
                    x0 = std::min(x0, b.x0);
                    x1 = std::max(x1, b.x1);
                    grown = true;
                }
        }
        const float gap = right ? x0 - edge : edge - x1;
        // A column of the table keeps about the distance from the edge that
        // the text inside keeps from its column lines; text further off (a
        // table beside it, a margin note) is not one of its columns.
        if (gap < 0 || gap > 0.5f * width || gap > 1.5f * InnerPadding() + kTouch)
            return;
        for (const Box& b : text) {
            if (b.x0 >= x1 || b.x1 <= x0)
                continue;
            const bool inside = b.CentreY() > bottom && b.CentreY() < top;
            if (!inside) {
                // Text of that column just above or below the table is body
                // text that runs beside it, not a column of it, unless its
                // line reaches over the ruled area too (a caption or a
                // paragraph across the page).
                const bool near = b.y1 > top - kTouch ? b.y0 < top + 2 * b.Height() : b.y1 > bottom - 2 * b.Height();
                if (near && !LineReaches(b, right ? X(0) : edge, right ? edge : X(Columns() - 1)))
                    return;
                continue;
            }
            // Each piece of the column's text lies within one row.
            if (b.y0 < bottom - kTouch || b.y1 > top + kTouch)
                return;
            for (int r = 1; r + 1 < Rows(); ++r)
                if (b.y0 < Y(r) - kTouch && b.y1 > Y(r) + kTouch)
                    return;
            height += b.Height();
            ++count;
        }
        if (count == 0)
            return;
        // The text keeps the distance from the new edge that it keeps from
        // the old one.
        const float outer =
            right ? x1 + std::max(gap, 0.1f * height / count) : x0 - std::max(gap, 0.1f * height / count);
        const int index = InsertColumn(outer);
        const int inner = right ? index - 1 : index + 1;
        for (int r = 0; r < Rows(); ++r) {
            if (r > 0)
                g.At({r, index}).SetInferred(kDown);
            if (r + 1 < Rows())
                g.At({r, index}).SetInferred(kUp);
        }
        // The frame's top and bottom lines reach the new edge; the inner
        // rows are continued through the new column by ContinueRows.
        for (const int r : {0, Rows() - 1}) {
            g.At({r, index}).SetInferred(right ? kLeft : kRight);
            g.At({r, inner}).SetInferred(right ? kRight : kLeft);
        }
    }
}

// A grid row line that stops at a cell whose text lies apart above and
// below it goes on through that cell.
void BandGrid::ContinueRows()
{
    for (int r = 1; r + 1 < Rows(); ++r) {
        for (int c = 0; c + 1 < Columns(); ++c) {
            if (!IsJoint({r, c}) || g.At({r, c}).Has(kRight))
                continue;
            int end = c + 1;
            while (end < Columns() && !IsJoint({r, end}))
                ++end;
            if (end == Columns() || g.At({r, end}).Has(kLeft))
                continue;
            const float x0 = X(c), x1 = X(end), y = Y(r);
            const bool crossed =
                std::any_of(text.begin(), text.end(), [&](const Box& b) { return Crosses(b, x0, x1, y, y); });
            if (crossed || !AnyCentreIn(x0, x1, y, Y(r + 1)) || !AnyCentreIn(x0, x1, Y(r - 1), y))
                continue;
            Join({r, c}, kRight);
            Join({r, end}, kLeft);
            c = end - 1;
        }
    }
}

// The same for column lines through a cell whose text lies apart left and
// right of them.
void BandGrid::ContinueColumns()
{
    for (int c = 1; c + 1 < Columns(); ++c) {
        for (int r = 0; r + 1 < Rows(); ++r) {
            if (!IsJoint({r, c}) || g.At({r, c}).Has(kUp))
                continue;
            int end = r + 1;
            while (end < Rows() && !IsJoint({end, c}))
                ++end;
            if (end == Rows() || g.At({end, c}).Has(kDown))
                continue;
            const float y0 = Y(r), y1 = Y(end), x = X(c);
            const bool crossed =
                std::any_of(text.begin(), text.end(), [&](const Box& b) { return Crosses(b, x, x, y0, y1); });
            if (crossed || !AnyCentreIn(X(c - 1), x, y0, y1) || !AnyCentreIn(x, X(c + 1), y0, y1))
                continue;
            Join({r, c}, kUp);
            Join({end, c}, kDown);
            r = end - 1;
        }
    }
}

bool BandGrid::HasInnerVerticals(int bottom, int top) const
{
    for (int c = 1; c + 1 < Columns(); ++c)
        for (int r = bottom; r < top; ++r)
            if (g.At({r, c}).Has(kUp))
                return true;
    return false;
}

// Between two row lines of a table without inner column rulings (rules
// above and below only, or a background) each line of text is a row: the
// lines of such tables are set closer than a paragraph's gaps could tell.
void BandGrid::DivideRowsByLines()
{
    std::vector<float> cuts;
    for (int r = 0; r + 1 < Rows(); ++r) {
        std::vector<Box> band = BandText(r);
        if (band.size() < 2)
            continue;
        const float apart = 0.5f * MedianHeight(band);
        std::sort(band.begin(), band.end(), [](const Box& a, const Box& b) { return a.CentreY() > b.CentreY(); });
        // Lines from the top: each is its centre and its lowest bottom, the
        // next its highest top.
        float centre = band.front().CentreY(), bottom = band.front().y0;
        for (size_t i = 1; i < band.size(); ++i) {
            const Box& b = band[i];
            if (centre - b.CentreY() <= apart) {
                bottom = std::min(bottom, b.y0);
                continue;
            }
            float top = b.y1;
            for (size_t k = i + 1; k < band.size() && band[k].CentreY() >= b.CentreY() - apart; ++k)
                top = std::max(top, band[k].y1);
            cuts.push_back(bottom >= top ? 0.5f * (bottom + top) : 0.5f * (centre + b.CentreY()));
            centre = b.CentreY();
            bottom = b.y0;
        }
    }
    for (const float y : cuts) {
        const auto at = std::lower_bound(g.rows.begin(), g.rows.end(), y);
        const int index = static_cast<int>(at - g.rows.begin());
        g.rows.insert(at, y);
        g.nodes.insert(g.nodes.begin() + index, std::vector<GridNode>(static_cast<size_t>(Columns())));
        for (int c = 0; c < Columns(); ++c) {
            GridNode& node = g.At({index, c});
            if (c > 0)
                node.SetInferred(kLeft);
            if (c + 1 < Columns())
                node.SetInferred(kRight);
            // A column line that passed here passes on.
            for (int r = index - 1; r >= 0; --r) {
                const GridNode& below = g.At({r, c});
                if (!below.Occupied())
                    continue;
                if (below.Has(kUp)) {
                    node.SetInferred(kUp);
                    node.SetInferred(kDown);
                }
                break;
            }
        }
    }
}

// A table without inner column rulings (rules above and below only) is
// divided where a gap wider than `factor` times its text's height (words
// are closer) runs through all its rows' text from top to bottom.
void BandGrid::DivideByGaps(float factor)
{
    // Text alone between its two row lines (a heading over several
    // columns) does not close the gaps of the columns under it.
    std::vector<Box> inside;
    for (int r = 0; r + 1 < Rows(); ++r) {
        const std::vector<Box> band = BandText(r);
        if (band.size() > 1)
            inside.insert(inside.end(), band.begin(), band.end());
    }
    if (inside.size() < 2)
        return;
    const float minimumGap = factor * MedianHeight(inside);
    std::sort(inside.begin(), inside.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
    std::vector<float> cuts;
    float reach = inside.front().x1;
    for (size_t i = 1; i < inside.size(); ++i) {
        if (inside[i].x0 - reach >= minimumGap) {
            // A column of the grid inside the gap (a rule's end) is the
            // boundary; else one in the middle of the gap.
            const float middle = 0.5f * (reach + inside[i].x0);
            float cut = middle;
            for (const float x : g.columns)
                if (x > reach && x < inside[i].x0 && std::fabs(x - middle) < std::fabs(cut - middle))
                    cut = x;
            if (cut == middle)
                for (const float x : g.columns)
                    if (x > reach && x < inside[i].x0)
                        cut = x;
            cuts.push_back(cut);
        }
        reach = std::max(reach, inside[i].x1);
    }
    g.textColumns = g.textColumns || !cuts.empty();
    for (const float x : cuts) {
        const auto found = std::find(g.columns.begin(), g.columns.end(), x);
        const int index = found != g.columns.end() ? static_cast<int>(found - g.columns.begin()) : InsertColumn(x);
        // The boundary stays out of a band whose text crosses it (a heading
        // over several columns): that cell spans them.
        for (int r = 0; r + 1 < Rows(); ++r) {
            const bool crossed =
                std::any_of(text.begin(), text.end(), [&](const Box& b) { return Crosses(b, x, x, Y(r), Y(r + 1)); });
            if (crossed)
                continue;
            g.At({r, index}).SetInferred(kUp);
            g.At({r + 1, index}).SetInferred(kDown);
        }
    }
}

// The grid with rows and columns exchanged (a segment to the right becomes
// one upwards), and the text with it, so that one rule serves both axes.
int TransposedDirection(int d)
{
    switch (d) {
    case kLeft: return kDown;
    case kRight: return kUp;
    case kUp: return kRight;
    default: return kLeft;
    }
}

RulingGrid Transposed(const RulingGrid& grid)
{
    RulingGrid out;
    out.columns = grid.rows;
    out.rows = grid.columns;
    out.textColumns = grid.textColumns;
    out.nodes.assign(grid.columns.size(), std::vector<GridNode>(grid.rows.size()));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColumnCount(); ++c) {
            const GridNode& from = grid.At({r, c});
            GridNode& to = out.At({c, r});
            to.owners = from.owners;
            for (int d = 0; d < 4; ++d) {
                if (from.IsInferred(d))
                    to.SetInferred(TransposedDirection(d));
                else if (from.Has(d))
                    to.SetFound(TransposedDirection(d));
            }
        }
    return out;
}

std::vector<Box> Transposed(const std::vector<Box>& boxes)
{
    std::vector<Box> out;
    out.reserve(boxes.size());
    for (const Box& b : boxes)
        out.push_back({b.y0, b.x0, b.y1, b.x1});
    return out;
}

} // namespace

void ExtendGridByText(RulingGrid& grid, const std::vector<Math::Rectangle>& phrases,
    const std::vector<Math::Rectangle>& ruledAreas)
{
    if (grid.RowCount() < 2 || grid.ColumnCount() < 2 || phrases.empty())
        return;
    // The grid grows by a few columns; a grid near its bound stays as it is.
    if (static_cast<size_t>(grid.RowCount()) * static_cast<size_t>(grid.ColumnCount() + 2 * kMaxAddedColumns)
        > kMaxGridNodes)
        return;
    // Only the text near the table takes part.
    const float margin = grid.columns.back() - grid.columns.front();
    const Box frame{grid.columns.front(), grid.rows.front(), grid.columns.back(), grid.rows.back()};
    std::vector<Box> apart;
    for (const Box& area : Boxes(ruledAreas))
        if (area.x0 >= frame.x1 - kTouch || area.x1 <= frame.x0 + kTouch || area.y0 >= frame.y1 - kTouch
            || area.y1 <= frame.y0 + kTouch)
            apart.push_back(area);
    std::vector<Box> near;
    for (const Box& b : Boxes(phrases)) {
        if (!(b.x1 > frame.x0 - margin && b.x0 < frame.x1 + margin && b.y1 > frame.y0 - margin
                && b.y0 < frame.y1 + margin))
            continue;
        const bool elsewhere = std::any_of(apart.begin(), apart.end(), [&](const Box& area) {
            return b.CentreX() > area.x0 && b.CentreX() < area.x1 && b.CentreY() > area.y0 && b.CentreY() < area.y1;
        });
        if (!elsewhere)
            near.push_back(b);
    }
    if (near.empty())
        return;
    // Gaps first, while the ruled area alone is the table; then the text
    // beside it, left and right, above and below; then the lines through
    // the cells.
    {
        // Only text in columns makes a frame without inner rulings a table:
        // a boxed paragraph stays as it is.
        RulingGrid divided = grid;
        BandGrid band(divided, near);
        if (!band.HasInnerVerticals()) {
            band.DivideRowsByLines();
            band.DivideByGaps(1.0f);
            if (divided.textColumns)
                grid = std::move(divided);
        }
    }
    {
        RulingGrid turned = Transposed(grid);
        BandGrid band(turned, Transposed(near));
        band.AddOutsideColumns(true);
        band.AddOutsideColumns(false);
        grid = Transposed(turned);
    }
    BandGrid band(grid, std::move(near));
    band.AddOutsideColumns(true);
    band.AddOutsideColumns(false);
    band.ContinueRows();
    band.ContinueColumns();
}

} // namespace Converter
