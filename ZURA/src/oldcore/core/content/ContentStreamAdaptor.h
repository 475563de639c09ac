// Core::ContentStreamAdaptor: what the content-stream parser calls, one
// operation per content operator, in a fixed slot order. Every operation
// does nothing unless overridden, so that an adaptor that wants only some
// operators (the resources content names, say) overrides only those. Operands arrive in
// content order and already checked; names come without their slash.
// Objects passed by reference live only for the call (they belong to the
// parser's pools): whatever an implementation keeps, it clones.
#pragma once

#include "base/Matrix.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Core {

class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectString;

class ContentStreamAdaptor {
public:
    // 0: after the last token.
    virtual void EndOfContent() {}
    // Asked before each token: true ends the parse there (EndOfContent is
    // still called).
    virtual bool Stopped() const { return false; }
    // 1-3: "q", "Q", a b c d e f "cm".
    virtual void SaveGraphicsState() {}
    virtual void RestoreGraphicsState() {}
    virtual void ConcatMatrix(const Math::Matrix& matrix) {}
    // 4-11: "w", "J", "j", "M", array phase "d", "ri", "i", "gs".
    virtual void SetLineWidth(float width) {}
    virtual void SetLineCap(int32_t cap) {}
    virtual void SetLineJoin(int32_t join) {}
    virtual void SetMiterLimit(float limit) {}
    virtual void SetDash(const PDFObjectArray& array, float phase) {}
    virtual void SetRenderingIntent(const std::string& intent) {}
    virtual void SetFlatness(float flatness) {}
    virtual void SetExtGState(const std::string& name) {}
    // 12-18: "m", "l", "c", "v", "y", "re", "h".
    virtual void MoveTo(float x, float y) {}
    virtual void LineTo(float x, float y) {}
    virtual void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {}
    virtual void CurveToV(float x2, float y2, float x3, float y3) {}
    virtual void CurveToY(float x1, float y1, float x3, float y3) {}
    virtual void AppendRectangle(float x, float y, float width, float height) {}
    virtual void ClosePath() {}
    // 19-27: "S", "s", "f" and "F", "f*", "B", "B*", "b", "b*", "n".
    virtual void Stroke() {}
    virtual void CloseAndStroke() {}
    virtual void Fill() {}
    virtual void FillEvenOdd() {}
    virtual void FillAndStroke() {}
    virtual void FillEvenOddAndStroke() {}
    virtual void CloseFillAndStroke() {}
    virtual void CloseFillEvenOddAndStroke() {}
    virtual void EndPath() {}
    // 28-31: "W", "W*", "BT", "ET".
    virtual void Clip() {}
    virtual void ClipEvenOdd() {}
    virtual void BeginText() {}
    virtual void EndText() {}
    // 32-38: "Tc", "Tw", "Tz", "TL", name size "Tf", "Tr", "Ts".
    virtual void SetCharSpacing(float spacing) {}
    virtual void SetWordSpacing(float spacing) {}
    virtual void SetHorizontalScaling(float percent) {}
    virtual void SetLeading(float leading) {}
    virtual void SetFont(const std::string& name, float size) {}
    virtual void SetTextRenderMode(int32_t mode) {}
    virtual void SetTextRise(float rise) {}
    // 39-42: "Td", "TD", "Tm", "T*".
    virtual void MoveTextPosition(float tx, float ty) {}
    virtual void MoveTextPositionSetLeading(float tx, float ty) {}
    virtual void SetTextMatrix(const Math::Matrix& matrix) {}
    virtual void NextLine() {}
    // 43-46: "Tj", "'", aw ac string '"', "TJ". The apostrophe is "T*" then
    // "Tj"; the double quote stores the two spacings first.
    virtual void ShowText(const PDFObjectString& text) {}
    virtual void NextLineShowText(const PDFObjectString& text)
    {
        NextLine();
        ShowText(text);
    }
    virtual void SetSpacingNextLineShowText(float wordSpacing, float charSpacing, const PDFObjectString& text)
    {
        SetWordSpacing(wordSpacing);
        SetCharSpacing(charSpacing);
        NextLine();
        ShowText(text);
    }
    virtual void ShowTextArray(const PDFObjectArray& array) {}
    // 47, 48: "d0", "d1" (a Type 3 glyph description).
    virtual void SetGlyphWidth(float wx, float wy) {}
    virtual void SetGlyphWidthAndBBox(float wx, float wy, float llx, float lly, float urx, float ury) {}
    // 49-56: "CS", "cs"; "SC"; components name "SCN"; "SCN" without a name;
    // the same for filling. Without a name "SCN" is "SC".
    virtual void SetStrokeColorSpace(const std::string& name) {}
    virtual void SetFillColorSpace(const std::string& name) {}
    virtual void SetStrokeColor(const std::vector<float>& components) {}
    virtual void SetStrokePatternColor(const std::vector<float>& components, const std::string& name) {}
    virtual void SetStrokeColorN(const std::vector<float>& components) { SetStrokeColor(components); }
    virtual void SetFillColor(const std::vector<float>& components) {}
    virtual void SetFillPatternColor(const std::vector<float>& components, const std::string& name) {}
    virtual void SetFillColorN(const std::vector<float>& components) { SetFillColor(components); }
    // 57-62: "G", "g", "RG", "rg", "K", "k".
    virtual void SetStrokeGray(float gray) {}
    virtual void SetFillGray(float gray) {}
    virtual void SetStrokeRgb(float r, float g, float b) {}
    virtual void SetFillRgb(float r, float g, float b) {}
    virtual void SetStrokeCmyk(float c, float m, float y, float k) {}
    virtual void SetFillCmyk(float c, float m, float y, float k) {}
    // 63-65: "sh"; "BI" ... "ID" ... "EI" (the data as read, up to the
    // byte before "EI"); "Do".
    virtual void PaintShading(const std::string& name) {}
    virtual void InlineImage(const PDFObjectDictionary& dictionary, const std::string& data) {}
    virtual void PaintXObject(const std::string& name) {}
    // 66-72: "MP"; tag name "DP"; tag dictionary "DP"; the same for "BMC" /
    // "BDC"; "EMC".
    virtual void MarkPoint(const std::string& tag) {}
    virtual void MarkPointWithPropertyName(const std::string& tag, const std::string& name) {}
    virtual void MarkPointWithProperties(const std::string& tag, const PDFObjectDictionary& properties) {}
    virtual void BeginMarkedContent(const std::string& tag) {}
    virtual void BeginMarkedContentWithPropertyName(const std::string& tag, const std::string& name) {}
    virtual void BeginMarkedContentWithProperties(const std::string& tag, const PDFObjectDictionary& properties) {}
    virtual void EndMarkedContent() {}
    // 73, 74: "BX", "EX"; operators between them are treated as anywhere.
    virtual void BeginCompatibility() {}
    virtual void EndCompatibility() {}
    // 75: inside "BX" ... "EX", a run of the markers and of operators the
    // parser does not know, with their operands, exactly as read (from the
    // first byte of its first token to the last of its last); a known
    // operator between two runs parts them. A content writer writes it back
    // where it stood.
    virtual void CompatibilityContent(const std::string& asRead) {}

protected:
    ~ContentStreamAdaptor() = default;
};

} // namespace Core
