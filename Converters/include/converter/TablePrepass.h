// The table pre-pass of one page: a flattened private copy of the page
// content is walked once, its text gathered into runs by orientation and
// text layer, its pictures and drawings wrapped for table detection (the
// drawings classified and cut into the parts that may be rulings), every
// wrapper numbered in drawing order; the wrappers then go through table
// detection and the tables found are recorded in the page context.
#pragma once

#include "converter/BaseConverter.h"
#include "converter/ElementWrappers.h"
#include "converter/TableExtraction.h"
#include "converter/VectorImageAnalysis.h"

#include "content/PageElement.h"
#include "text/ElementsExtractor.h"
#include "text/PhrasesStoreWrapper.h"

#include <memory>
#include <vector>

namespace Core {
class Page;
class PageElementSequence;
} // namespace Core

namespace Converter {

class BaseCellTextParamAnalyser;

// A run of phrases as a node of table detection. Text made only of spaces
// touches nothing.
class PhrasesStoreWrapper : public ElementWrapper, public Core::PhrasesStoreWrapper {
public:
    explicit PhrasesStoreWrapper(int wrapperId) : ElementWrapper(wrapperId) {}

    bool IntersectsArea(ElementWrapper& other) override;
    bool IntersectsVectorImage(VectorImageWrapper& other) override;
    bool IntersectsPageElement(PageElementWrapper& other) override;
    bool IntersectsWith(ElementWrapper& other) override;
    Math::Rectangle GetBoundingBox() override;
    void CollectBoundingBox(std::map<int, Math::Rectangle>&, const std::set<const Core::PageElement*>&) override {}

private:
    bool Blank() const;
};

// The text drawn between two graphic elements, by orientation.
using TextLayer = Core::TextOrientationMap;

class ObjectsForTableExtractor : public Core::ElementsExtractor, public Core::PageElementVisitor {
public:
    ObjectsForTableExtractor(std::vector<TextLayer>* textLayers, WrapperList* wrappers,
        std::vector<std::shared_ptr<Core::PageElement>>* detachedParts, int* rulingCount, bool outlineConversion);

    void OnRunClosed(const std::shared_ptr<Core::PhrasesStoreWrapper>& run) override;
    std::shared_ptr<Core::PhrasesStoreWrapper> CreateStore() override;
    // Text its clipping cuts away completely takes no part.
    bool IsExcluded(const Core::CPhrase& phrase) override;

    void VisitShadingImage(const std::shared_ptr<Core::ShadingImage>& element) override;
    void VisitRasterImage(const std::shared_ptr<Core::PageElement>& element) override;
    void VisitInlineImage(const std::shared_ptr<Core::PageElement>& element) override;
    void VisitVectorImage(const std::shared_ptr<Core::VectorImage>& element) override;
    void VisitTextObject(const std::shared_ptr<Core::TextObject>& element) override;
    // Walks by index, re-reading the length: a drawing cut into parts is
    // replaced by them and the walk goes on after the last part.
    void VisitSequence(const std::shared_ptr<Core::PageElementSequence>& sequence) override;

private:
    void StartNewTextLayer();
    void AddPicture(const std::shared_ptr<Core::PageElement>& element);
    void ProcessVectorImage(const std::shared_ptr<Core::VectorImage>& image);
    void AddVectorParts(const std::vector<VectorImagePart>& parts);

    std::vector<TextLayer>* textLayers_;
    WrapperList* wrappers_;
    std::vector<std::shared_ptr<Core::PageElement>>* detachedParts_;
    int* rulingCount_;
    bool outlineConversion_;
    std::shared_ptr<Core::PageElementSequence> sequence_;
    size_t* index_ = nullptr;
    int nextNumber_ = 0;
    int storeNumber_ = 0;
};

// Pages with more rulings or objects than these are not searched for
// tables: the layer search is quadratic in the objects.
constexpr int kMaxRulings = 1999;
constexpr size_t kMaxCollectedObjects = 3500;

// The page content flattened into `destination`: sequences and marked
// content opened up, phrases left out, drawings copied (the pre-pass may cut
// them), everything else shared.
void CopyPageContent(const std::shared_ptr<Core::Page>& page,
    const std::shared_ptr<Core::PageElementSequence>& destination);

// What the pre-pass found, for a caller that wants to look at it.
struct PrepassReport {
    int rulingCount = 0;
    size_t objectCount = 0;
};

// What the object collection leaves for the text step: the page's text by
// layer and direction, and every wrapper in drawing order.
struct PrepassObjects {
    std::vector<TextLayer> textLayers;
    WrapperList wrappers;
};

// The objects of the page's working copy collected and, when grouping is on
// and the page is within the limits, searched for tables, which go to the
// context's table list. The caller holds the content's read lock.
void FindPageTables(PageContext& context, std::vector<std::shared_ptr<Core::PageElement>>& detachedParts, bool grouping,
    bool outlineConversion, PrepassObjects& objects, PrepassReport* report = nullptr);

// The collected text placed into the tables' cells and the page text; the
// tables left without text, or wider than the analyser allows, are dropped.
void PlacePageText(PageContext& context, PrepassObjects& objects,
    const std::shared_ptr<BaseCellTextParamAnalyser>& analyser, const ProgressFunction& progress);

// The whole pass under the page content's read lock.
void TablePrepass(PageContext& context, std::vector<std::shared_ptr<Core::PageElement>>& detachedParts,
    const std::shared_ptr<BaseCellTextParamAnalyser>& analyser, bool grouping, bool outlineConversion,
    const ProgressFunction& progress, PrepassReport* report = nullptr);

} // namespace Converter
