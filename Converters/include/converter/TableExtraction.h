// Table detection over a page's collected objects: the rulings are peeled
// into layers that no text or picture interleaves, the layers cut into
// spatially connected groups, each group run through the grid pipeline, and
// every table found given the drawing at whose place it stands.
#pragma once

#include "converter/CellBorder.h"
#include "converter/ElementWrappers.h"
#include "converter/LayersBuilder.h"
#include "converter/TableGrid.h"
#include "converter/TableModel.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Core {
class PageElement;
class PageElementSequence;
} // namespace Core

namespace Converter {

using WrapperList = std::vector<std::shared_ptr<ElementWrapper>>;
using TableList = std::vector<std::shared_ptr<Table>>;

struct WrapperIdOrder {
    bool operator()(const std::shared_ptr<VectorImageWrapper>& a, const std::shared_ptr<VectorImageWrapper>& b) const
    {
        return a->id < b->id;
    }
};
using TableLayer = std::set<std::shared_ptr<VectorImageWrapper>, WrapperIdOrder>;

class TableLayerFinder : public Core::LayersBuilder<std::shared_ptr<ElementWrapper>> {
public:
    using Base = Core::LayersBuilder<std::shared_ptr<ElementWrapper>>;
    TableLayerFinder(const WrapperList* wrappers, std::vector<TableLayer>* output);

    bool Overlaps(std::shared_ptr<ElementWrapper> later, std::shared_ptr<ElementWrapper> earlier) override;
    bool IsAnchor(std::shared_ptr<ElementWrapper> element) override;
    void RemoveChain(Node* node, int side) override;
    void TakeLayer(Layer& layer, int side) override;
    void TakeIsolated(std::shared_ptr<ElementWrapper> element) override;
    float LayerWeight(Layer& layer) override;
    void Finish(Layer& top, Layer& bottom) override;

private:
    TableLayer pending_;
    std::vector<TableLayer>* output_;
};

void SplitLayerIntoGroups(const TableLayer& layer, std::vector<TableLayer>& output);

// One ruling piece at grid coordinates with its line style.
struct Border {
    int32_t id = 0;
    BorderParams style;
    float coordinate = 0;
    float from = 0;
    float to = 0;
};

class BorderIndex {
public:
    BorderIndex();
    void Add(bool vertical, const Border& piece);
    // The pieces on one side of a cell, gaps filled with invisible pieces.
    std::vector<Border> SideBorders(bool vertical, float coordinate, float start, float end) const;

private:
    using Order = std::function<bool(const Border&, const Border&)>;
    std::multiset<Border, Order> vertical_;
    std::multiset<Border, Order> horizontal_;
};

BorderParams LineStyleOf(const std::shared_ptr<Core::PageElement>& element, bool filled);
void BuildBorderIndex(const RulingGrid& grid, const TableLayer& wrappers, BorderIndex& index);

struct TableAssembly {
    RulingGrid grid;
    TableList* output = nullptr;
    std::vector<RulingGrid>* frames = nullptr;
    const BackgroundList* backgrounds = nullptr;
    BorderIndex borders;
};

void AssembleTable(TableAssembly& assembly);

// The whole pipeline over one candidate group.
void RunTablePipeline(const TableLayer& group, TableList& tables, const std::vector<Math::Rectangle>& phrases,
    const std::shared_ptr<Core::PageElementSequence>& page);

void RedrawLeftovers(const std::vector<LeftoverRuling>& leftovers, const TableList& tables,
    const std::vector<RulingGrid>& frames, const std::shared_ptr<Core::PageElementSequence>& page);

void ExtractTables(const WrapperList& wrappers, TableList& tables, const std::vector<Math::Rectangle>& phrases,
    const std::shared_ptr<Core::PageElementSequence>& page);
void NestedTables(const std::shared_ptr<Table>& table, TableList& out);
std::shared_ptr<Core::PageElement> FindAnchorDrawing(const WrapperList& wrappers, const std::shared_ptr<Table>& table);

} // namespace Converter
