// The layout of a page's main text flow. The objects that stay in the flow
// are arranged as horizontal bands (rows), each divided into columns that
// hold their objects in reading order; the other objects are floating and
// go to a back list (written behind the flow) or a front list. Coordinates
// are output space: centimetres, y downwards, and a rectangle keeps its
// lower edge (the larger y) in y1 and its upper edge in y2.
#pragma once

#include "converter/ExtractedObjects.h"
#include "converter/OverlapGrid.h"

#include <functional>
#include <vector>

namespace Converter {

struct ColumnRecord {
    ExtractedObjectList objects;
    Math::Rectangle rect;
};

struct RowRecord {
    std::vector<ColumnRecord> columns;
    Math::Rectangle rect;
};

// The grid of one page's flow; the Word writer derives from it.
class MainContentTable {
public:
    using ProgressCallback = std::function<void(float)>;
    using CancelCheck = std::function<bool()>;

    MainContentTable(float* exportPosition, ProgressCallback progress, CancelCheck isCancelled, float exportStep);
    virtual ~MainContentTable() = default;
    MainContentTable(const MainContentTable&) = delete;
    MainContentTable& operator=(const MainContentTable&) = delete;

    std::vector<RowRecord> rows;
    // The union of the rows' rectangles.
    Math::Rectangle rect{0, 0, 0, 0};
    float* exportPosition;
    float exportStep;
    ProgressCallback progress;
    CancelCheck isCancelled;
};

// An interval [low, high] of one axis and the objects whose boxes made it.
struct ObjectGroup {
    float low = 0;
    float high = 0;
    ExtractedObjectList objects;
};

struct LayoutRequest {
    MainContentTable* table = nullptr;
    // The page's objects in drawing order.
    const ExtractedObjectList* objects = nullptr;
    ExtractedObjectList flow;
    ExtractedObjectList* backList = nullptr;
    ExtractedObjectList* frontList = nullptr;
    std::vector<ObjectGroup> bands;
    // The displayed crop box in output space.
    Math::Rectangle pageRect;
};

// A table of at least one row and column, within the grid Word takes, that
// the layout may keep in the text flow (a program that reads a document's
// tables reads those of its body, not of its text boxes).
bool IsFlowTable(const ExtractedObject& object);
// How far the line above or below a table of the flow may reach into its
// box (cm, some 3 points): its rules reach a little past its text.
constexpr float kTableSlack = 0.1f;

// How deep text objects may lie on top of each other before they count as
// one pile (see Core::FindPiles).
constexpr size_t kStackedTextDepth = Core::kPileDepth;
// Joins each pile of upright text objects (see kStackedTextDepth) into one
// floating text object in the place of the pile's first: its box is the
// union of theirs, its one paragraph entry holds their runs in drawing
// order with a blank between objects, runs of one format joined. Other
// objects keep their order.
void JoinStackedText(ExtractedObjectList& objects);

// Flow clearing, layering, banding, columns and column cleaning, then the
// final reading order. Does nothing for an empty object list.
void LayOutMainContent(LayoutRequest& request);

// The free space between the first object's lower edge and the second's
// upper edge, never negative.
float GetVerticalGap(const ExtractedObject& first, const ExtractedObject& second);

} // namespace Converter
