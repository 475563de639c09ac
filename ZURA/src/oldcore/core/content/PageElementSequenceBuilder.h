// Core::PageElementSequenceBuilder: the content-stream adaptor that turns
// the operators of a content stream into page elements. It keeps the
// current graphics and text state and the text matrices, groups path
// operators into vector images, text operators into text objects and
// phrases, marked-content operators into nested sequences, and makes one
// element for every image, XObject and shading use.
//
// A builder serves one parse:
//   Core::PageElementSequenceBuilder builder(sequence, resources);
//   Core::ParseContentStream(std::make_shared<Core::MemoryContentStream>(bytes), builder);
#pragma once

#include "base/CopyOnWrite.h"
#include "content/ContentStreamAdaptor.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/WrittenState.h"

#include <functional>
#include <list>
#include <memory>

namespace Core {

class Color;
class PageElement;
class PageElementSequence;
class PageRepository;
class TextObject;
class VectorImage;

class PageElementSequenceBuilder final : public ContentStreamAdaptor {
public:
    // A graphics state and a text state saved by "q" (either may be null);
    // also the entry of the content writers' written-state stack.
    using StateEntry = Core::StateEntry;

    PageElementSequenceBuilder(std::shared_ptr<PageElementSequence> target, std::shared_ptr<PageRepository> resources);
    ~PageElementSequenceBuilder();
    PageElementSequenceBuilder(const PageElementSequenceBuilder&) = delete;
    PageElementSequenceBuilder& operator=(const PageElementSequenceBuilder&) = delete;

    // The state in force after the parse (the form default-appearance
    // reader copies it).
    CElement_Graphics_State GetGraphicsState() const { return CElement_Graphics_State(graphicsState_.Get(), ctm_); }
    // The CTM in force after the parse.
    const Math::Matrix& GetMatrix() const { return ctm_; }
    const CText_State& GetTextState() const { return textState_.Get(); }

    // True once an operator failed because a CMap the content needs is not
    // available (core exception ECE_CMapMissing). The operator is dropped as any
    // failing operator is, and the parse goes on; the loader reports it.
    bool IsCMapMissing() const { return cmapMissing_; }

    // Where the elements of the top level go when set: each is handed to the
    // sink once it is complete (when the next one is made, or at the end of
    // the content) instead of being kept in the target, so that a reader
    // that uses each element once holds one at a time. A marked-content
    // sequence goes whole, at its "EMC". False from the sink stops the parse.
    using ElementSink = std::function<bool(const std::shared_ptr<PageElement>&)>;
    void SetElementSink(ElementSink sink) { sink_ = std::move(sink); }
    bool Stopped() const override { return stopped_; }

    void EndOfContent() override;
    void SaveGraphicsState() override;
    void RestoreGraphicsState() override;
    void ConcatMatrix(const Math::Matrix& matrix) override;
    void SetLineWidth(float width) override;
    void SetLineCap(int32_t cap) override;
    void SetLineJoin(int32_t join) override;
    void SetMiterLimit(float limit) override;
    void SetDash(const PDFObjectArray& array, float phase) override;
    void SetRenderingIntent(const std::string& intent) override;
    void SetFlatness(float flatness) override;
    void SetExtGState(const std::string& name) override;
    void MoveTo(float x, float y) override;
    void LineTo(float x, float y) override;
    void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
    void CurveToV(float x2, float y2, float x3, float y3) override;
    void CurveToY(float x1, float y1, float x3, float y3) override;
    void AppendRectangle(float x, float y, float width, float height) override;
    void ClosePath() override;
    void Stroke() override;
    void CloseAndStroke() override;
    void Fill() override;
    void FillEvenOdd() override;
    void FillAndStroke() override;
    void FillEvenOddAndStroke() override;
    void CloseFillAndStroke() override;
    void CloseFillEvenOddAndStroke() override;
    void EndPath() override;
    void Clip() override;
    void ClipEvenOdd() override;
    void BeginText() override;
    void EndText() override;
    void SetCharSpacing(float spacing) override;
    void SetWordSpacing(float spacing) override;
    void SetHorizontalScaling(float percent) override;
    void SetLeading(float leading) override;
    void SetFont(const std::string& name, float size) override;
    void SetTextRenderMode(int32_t mode) override;
    void SetTextRise(float rise) override;
    void MoveTextPosition(float tx, float ty) override;
    void MoveTextPositionSetLeading(float tx, float ty) override;
    void SetTextMatrix(const Math::Matrix& matrix) override;
    void NextLine() override;
    void ShowText(const PDFObjectString& text) override;
    void ShowTextArray(const PDFObjectArray& array) override;
    void SetGlyphWidth(float wx, float wy) override;
    void SetGlyphWidthAndBBox(float wx, float wy, float llx, float lly, float urx, float ury) override;
    void SetStrokeColorSpace(const std::string& name) override;
    void SetFillColorSpace(const std::string& name) override;
    void SetStrokeColor(const std::vector<float>& components) override;
    void SetStrokePatternColor(const std::vector<float>& components, const std::string& name) override;
    void SetFillColor(const std::vector<float>& components) override;
    void SetFillPatternColor(const std::vector<float>& components, const std::string& name) override;
    void SetStrokeGray(float gray) override;
    void SetFillGray(float gray) override;
    void SetStrokeRgb(float r, float g, float b) override;
    void SetFillRgb(float r, float g, float b) override;
    void SetStrokeCmyk(float c, float m, float y, float k) override;
    void SetFillCmyk(float c, float m, float y, float k) override;
    void PaintShading(const std::string& name) override;
    void InlineImage(const PDFObjectDictionary& dictionary, const std::string& data) override;
    void PaintXObject(const std::string& name) override;
    void MarkPoint(const std::string& tag) override;
    void MarkPointWithPropertyName(const std::string& tag, const std::string& name) override;
    void MarkPointWithProperties(const std::string& tag, const PDFObjectDictionary& properties) override;
    void BeginMarkedContent(const std::string& tag) override;
    void BeginMarkedContentWithPropertyName(const std::string& tag, const std::string& name) override;
    void BeginMarkedContentWithProperties(const std::string& tag, const PDFObjectDictionary& properties) override;
    void EndMarkedContent() override;
    void CompatibilityContent(const std::string& asRead) override;

private:
    // Ends the current path with the state in force: appends it when it is
    // painted and adds its clip to the state when it clips.
    void FinishPath();
    // Adds an element to the open sequence, or toward the sink.
    void Append(std::shared_ptr<PageElement> element);
    // The top-level element held back, to the sink.
    void HandOnPending();
    void PaintPath(int32_t paintOperator);
    VectorImage& CurrentPath();
    // Selects the document's default font when no font is selected.
    void EnsureFont();
    // A new open text object over the current clip, the matrices kept.
    void ReopenTextObject();
    void OpenTextObject();
    // "ET": appends a text object that has children (adding its clip when
    // it clips) and closes it.
    void CloseTextObject();
    // Opens a marked-content sequence: the open text object ends before it
    // and continues inside it.
    void OpenMarkedContent(std::shared_ptr<PageElementSequence> sequence);
    // Closes the innermost marked-content sequence, if any.
    void CloseMarkedContent();
    void SetColor(bool stroke, const std::vector<float>& components, const std::string* patternName);
    std::shared_ptr<Color> ColorFromSpace(const std::string& name);
    // Notes a missing-CMap error passing through (and lets it pass).
    template <class Operation>
    void NoteMissingCMap(Operation&& operation);

    std::shared_ptr<PageElementSequence> container_;
    std::shared_ptr<PageRepository> resources_;
    Math::Matrix textLineMatrix_;
    Math::Matrix textMatrix_;
    Math::Matrix lastCm_;
    Math::Matrix ctm_;
    // Shared with the elements drawn under it, as the text state is.
    CopyOnWrite<GraphicsParameters> graphicsState_;
    // Shared with the phrases shown under it; changed through Change(),
    // which leaves theirs as it was.
    CopyOnWrite<CText_State> textState_;
    std::shared_ptr<TextObject> textObject_;
    std::shared_ptr<VectorImage> path_;
    WrittenStateStack stateStack_;
    std::list<std::shared_ptr<PageElementSequence>> markedContentStack_;
    ElementSink sink_;
    std::shared_ptr<PageElement> pending_;
    bool stopped_ = false;
    bool cmapMissing_ = false;
    // Set by "d1": the glyph is a shape painted in the colour of the text
    // that shows it, so its own colour operators are ignored and the
    // elements it makes carry no colour.
    bool uncoloured_ = false;
};

} // namespace Core
