// The first link of a converter's extractor chain. For one page it walks the
// working copy of the content the pre-pass left in the page context and
// sorts every element, in content order, into collections keyed by its index
// (its place in the walk): phrases, shadings, the tables the pre-pass found,
// and three stacks of runs (images, plain drawings, Type 3 text) in which
// consecutive elements of one class stay together. A driver's subclass
// decides what becomes of the runs when the page is done.
#pragma once

#include "converter/RegionGrouping.h"

#include "base/Rectangle.h"
#include "content/PageElement.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Core {
class Annotation;
class Page;
class TextBlock;
} // namespace Core

namespace Converter {

struct PageContext;
class Table;

// Consecutive elements of one class, by index.
using ElementRun = ElementMap;
// Runs from the oldest (bottom) to the newest (top).
using RunStack = std::vector<ElementRun>;

namespace Preprocessing {

using ImageGroup = ElementGroup;

class PageElementExtractor : public Core::PageElementVisitor {
public:
    PageElementExtractor();
    ~PageElementExtractor() override;

    void VisitShadingImage(const std::shared_ptr<Core::ShadingImage>& element) override;
    void VisitRasterImage(const std::shared_ptr<Core::PageElement>& element) override;
    void VisitInlineImage(const std::shared_ptr<Core::PageElement>& element) override;
    void VisitVectorImage(const std::shared_ptr<Core::VectorImage>& element) override;
    void VisitDPElement(const std::shared_ptr<Core::DPElement>&) override {}
    void VisitMPElement(const std::shared_ptr<Core::MPElement>&) override {}
    void VisitTextObject(const std::shared_ptr<Core::TextObject>& element) override;
    void VisitPhrase(const std::shared_ptr<Core::PageElement>& element) override;

    // Empties every collection; each run stack holds one empty run again.
    virtual void Reset();
    virtual void BeginPage(const std::shared_ptr<Core::Page>&) {}
    virtual void FinishPage() = 0;
    virtual bool TreatsType3TextAsGraphics() const { return false; }

    // The whole page: Reset, BeginPage, the walk under the page's content
    // read lock, empty top runs dropped, FinishPage.
    void ProcessPage(PageContext* context);

    // Every run of the stack, bottom to top: a run of more elements than the
    // threshold is cut into overlap groups, those still larger than the
    // threshold become image groups and the others go to the handler; a run
    // within the threshold goes to the handler whole. An empty handler
    // raises std::bad_function_call.
    void ProcessRuns(const RunStack& stack, uint32_t threshold, const std::function<void(const ElementRun&)>& handler);
    void ProcessImageRun(const ElementRun& run);
    // A run in which some element blends other than Normal becomes one
    // image group; false (nothing stored) when none does.
    bool MergeBlendedRun(const ElementRun& run);
    void CollectImageElement(int index, const std::shared_ptr<Core::PageElement>& element);
    void CollectVectorRun(const ElementRun& run);

    const std::map<int, std::shared_ptr<Core::PageElement>>& GetPhrases() const { return phrases_; }
    const std::map<int, ImageGroup>& GetImageGroups() const { return imageGroups_; }
    const ElementMap& GetRasterImages() const { return rasterImages_; }
    const ElementMap& GetVectorElements() const { return vectorElements_; }
    const std::map<int, std::shared_ptr<Table>>& GetTables() const { return tables_; }
    const ElementMap& GetShadings() const { return shadings_; }
    const RunStack& GetImageRuns() const { return imageRuns_; }
    const RunStack& GetVectorRuns() const { return vectorRuns_; }
    const RunStack& GetType3Runs() const { return type3Runs_; }
    // The index the next accepted element receives.
    int GetElementCount() const { return counter_; }

protected:
    // What the subclass keeps of the page besides its content.
    std::vector<std::shared_ptr<Core::Annotation>>& GetPageObjects() { return pageObjects_; }
    PageContext* GetCurrentPage() const { return page_; }

private:
    void AddToRun(RunStack& stack, const std::shared_ptr<Core::PageElement>& element);
    void AddRasterImage(const std::shared_ptr<Core::PageElement>& element);

    int counter_ = 0;
    std::map<int, std::shared_ptr<Core::PageElement>> phrases_;
    std::map<int, ImageGroup> imageGroups_;
    ElementMap rasterImages_;
    ElementMap vectorElements_;
    std::map<int, std::shared_ptr<Table>> tables_;
    ElementMap shadings_;
    std::vector<std::shared_ptr<Core::Annotation>> pageObjects_;
    RunStack imageRuns_;
    RunStack vectorRuns_;
    RunStack type3Runs_;
    PageContext* page_ = nullptr;
};

// Whether the element's clipping leaves nothing of it: it has clipping and
// its box meets the clip box (the overlap of the clip objects' boxes) in
// less than the core's smallest area. Without clipping, never.
bool IsClippedOut(const Core::PageElement& element);

// Whether a drawing is kept whole as a picture: a blend other than Normal,
// a Pattern fill, clipping, or a path of more than 1000 elements.
bool IsComplexVectorImage(const Core::VectorImage& image);

// A place in the walk over a text block: paragraph by paragraph and line by
// line, each word of the line and then the line's end.
struct TextBlockPosition {
    size_t paragraph = 0;
    size_t line = 0;
    // The word's index in its paragraph; for a line end, the index of the
    // first word after the line.
    size_t word = 0;
    bool lineEnd = false;
};

// A run of a text block's positions whose elements lie between two split
// indices: from `start` up to (not including) `end`; a range that reaches
// the block's end has an `end` past its last paragraph.
struct SequenceRange {
    std::shared_ptr<Core::TextBlock> block;
    int lowestIndex = 0;
    TextBlockPosition start;
    TextBlockPosition end;
};

struct TextBlockEntry {
    std::shared_ptr<Core::TextBlock> block;
    std::vector<int> splitIndices;
};

// Every position of the block in walk order with its page element (null
// where the model holds none).
std::vector<std::pair<TextBlockPosition, std::shared_ptr<Core::PageElement>>>
WalkTextBlock(const Core::TextBlock& block);

// Cuts the block into ranges wherever a split index falls strictly between
// the lowest and the highest element index seen so far in the range. Empty
// when the block's first element is not in `indices`.
std::vector<SequenceRange> SplitSequenceIntoRanges(const std::map<std::shared_ptr<Core::PageElement>, int>& indices,
    const TextBlockEntry& entry);

} // namespace Preprocessing

} // namespace Converter
