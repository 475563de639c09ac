// pdfprobe::ContentTrace: a content-stream adaptor that records every call
// the parser makes: the slot and its operation, the operator as written with
// the number of operands before it (when a parser is attached), and
// optionally the arguments as text. pdfprobe prints it, the content tests
// compare it, and the content benchmark counts with it.
#pragma once

#include "content/ContentStreamAdaptor.h"
#include "content/ContentStreamParser.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace pdfprobe {

// The overrides hold no logic of their own: they pass a fixed slot number, a name and their
// arguments to Seen, which counts and stores the call. A new override needs its own slot, and an
// argument of a new type needs an Append overload.
class ContentTrace : public Core::ContentStreamAdaptor {
public:
    // One recorded call. The fields keep their defaults where the trace's settings or the kind of
    // call give them nothing to hold.
    struct Call {
        int slot = 0;
        // Not owned: the overrides pass string literals, which outlive any trace. A name built at
        // run time would dangle here.
        const char* operation = "";
        std::string keyword;      // empty without a parser (and for slot 0)
        // Stays 0 without a parser, so 0 alone does not prove that the operator stood without
        // operands; an empty keyword tells the two apart.
        size_t operands = 0;
        std::string arguments;    // when recording arguments
        size_t entries = 0;       // inline image: dictionary entries
        size_t dataLength = 0;    // inline image: data bytes
    };

    // With keepCalls false just the number of calls is kept, and recordArguments then has no
    // effect, because Seen returns before it looks at the arguments.
    explicit ContentTrace(bool recordArguments = true, bool keepCalls = true)
        : recordArguments_(recordArguments), keepCalls_(keepCalls)
    {
    }

    // The parser whose operator and operand count each call records.
    void SetParser(const Core::ContentStreamParser* parser) { parser_ = parser; }

    // Refers to the trace's own vector, so a later recorded call or Clear may invalidate
    // references to its elements.
    const std::vector<Call>& GetCalls() const { return calls_; }
    size_t GetCount() const { return count_; }
    // Empties the record but keeps the two settings and the attached parser, so the same trace can
    // take another run.
    void Clear()
    {
        calls_.clear();
        count_ = 0;
    }

    // "slot Operation(arguments)" per call, one per line.
    std::string Text() const
    {
        std::string out;
        for (const Call& call : calls_)
            out += std::string(call.operation) + "(" + call.arguments + ")\n";
        return out;
    }

    // The slots run from 0 to 75 without a gap, in the order the overrides stand here. Slot 0 is
    // the end of the content rather than an operator, so Seen does not ask the parser about it.
    void EndOfContent() override { Seen(0, "EndOfContent"); }
    void SaveGraphicsState() override { Seen(1, "SaveGraphicsState"); }
    void RestoreGraphicsState() override { Seen(2, "RestoreGraphicsState"); }
    void ConcatMatrix(const Math::Matrix& m) override { Seen(3, "ConcatMatrix", m); }
    void SetLineWidth(float v) override { Seen(4, "SetLineWidth", v); }
    void SetLineCap(int32_t v) override { Seen(5, "SetLineCap", v); }
    void SetLineJoin(int32_t v) override { Seen(6, "SetLineJoin", v); }
    void SetMiterLimit(float v) override { Seen(7, "SetMiterLimit", v); }
    void SetDash(const Core::PDFObjectArray& a, float p) override { Seen(8, "SetDash", a, p); }
    void SetRenderingIntent(const std::string& n) override { Seen(9, "SetRenderingIntent", n); }
    void SetFlatness(float v) override { Seen(10, "SetFlatness", v); }
    void SetExtGState(const std::string& n) override { Seen(11, "SetExtGState", n); }
    void MoveTo(float x, float y) override { Seen(12, "MoveTo", x, y); }
    void LineTo(float x, float y) override { Seen(13, "LineTo", x, y); }
    void CurveTo(float a, float b, float c, float d, float e, float f) override { Seen(14, "CurveTo", a, b, c, d, e, f); }
    void CurveToV(float a, float b, float c, float d) override { Seen(15, "CurveToV", a, b, c, d); }
    void CurveToY(float a, float b, float c, float d) override { Seen(16, "CurveToY", a, b, c, d); }
    void AppendRectangle(float a, float b, float c, float d) override { Seen(17, "AppendRectangle", a, b, c, d); }
    void ClosePath() override { Seen(18, "ClosePath"); }
    void Stroke() override { Seen(19, "Stroke"); }
    void CloseAndStroke() override { Seen(20, "CloseAndStroke"); }
    void Fill() override { Seen(21, "Fill"); }
    void FillEvenOdd() override { Seen(22, "FillEvenOdd"); }
    void FillAndStroke() override { Seen(23, "FillAndStroke"); }
    void FillEvenOddAndStroke() override { Seen(24, "FillEvenOddAndStroke"); }
    void CloseFillAndStroke() override { Seen(25, "CloseFillAndStroke"); }
    void CloseFillEvenOddAndStroke() override { Seen(26, "CloseFillEvenOddAndStroke"); }
    void EndPath() override { Seen(27, "EndPath"); }
    void Clip() override { Seen(28, "Clip"); }
    void ClipEvenOdd() override { Seen(29, "ClipEvenOdd"); }
    void BeginText() override { Seen(30, "BeginText"); }
    void EndText() override { Seen(31, "EndText"); }
    void SetCharSpacing(float v) override { Seen(32, "SetCharSpacing", v); }
    void SetWordSpacing(float v) override { Seen(33, "SetWordSpacing", v); }
    void SetHorizontalScaling(float v) override { Seen(34, "SetHorizontalScaling", v); }
    void SetLeading(float v) override { Seen(35, "SetLeading", v); }
    void SetFont(const std::string& n, float s) override { Seen(36, "SetFont", n, s); }
    void SetTextRenderMode(int32_t v) override { Seen(37, "SetTextRenderMode", v); }
    void SetTextRise(float v) override { Seen(38, "SetTextRise", v); }
    void MoveTextPosition(float x, float y) override { Seen(39, "MoveTextPosition", x, y); }
    void MoveTextPositionSetLeading(float x, float y) override { Seen(40, "MoveTextPositionSetLeading", x, y); }
    void SetTextMatrix(const Math::Matrix& m) override { Seen(41, "SetTextMatrix", m); }
    void NextLine() override { Seen(42, "NextLine"); }
    void ShowText(const Core::PDFObjectString& s) override { Seen(43, "ShowText", s); }
    void NextLineShowText(const Core::PDFObjectString& s) override { Seen(44, "NextLineShowText", s); }
    void SetSpacingNextLineShowText(float w, float c, const Core::PDFObjectString& s) override
    {
        // Arguments are recorded in the order they are passed, here the two numbers and then the
        // string; changing the order changes the recorded text.
        Seen(45, "SetSpacingNextLineShowText", w, c, s);
    }
    void ShowTextArray(const Core::PDFObjectArray& a) override { Seen(46, "ShowTextArray", a); }
    void SetGlyphWidth(float x, float y) override { Seen(47, "SetGlyphWidth", x, y); }
    void SetGlyphWidthAndBBox(float a, float b, float c, float d, float e, float f) override
    {
        Seen(48, "SetGlyphWidthAndBBox", a, b, c, d, e, f);
    }
    void SetStrokeColorSpace(const std::string& n) override { Seen(49, "SetStrokeColorSpace", n); }
    void SetFillColorSpace(const std::string& n) override { Seen(50, "SetFillColorSpace", n); }
    void SetStrokeColor(const std::vector<float>& c) override { Seen(51, "SetStrokeColor", c); }
    void SetStrokePatternColor(const std::vector<float>& c, const std::string& n) override
    {
        Seen(52, "SetStrokePatternColor", c, n);
    }
    void SetStrokeColorN(const std::vector<float>& c) override { Seen(53, "SetStrokeColorN", c); }
    void SetFillColor(const std::vector<float>& c) override { Seen(54, "SetFillColor", c); }
    void SetFillPatternColor(const std::vector<float>& c, const std::string& n) override
    {
        Seen(55, "SetFillPatternColor", c, n);
    }
    void SetFillColorN(const std::vector<float>& c) override { Seen(56, "SetFillColorN", c); }
    void SetStrokeGray(float g) override { Seen(57, "SetStrokeGray", g); }
    void SetFillGray(float g) override { Seen(58, "SetFillGray", g); }
    void SetStrokeRgb(float r, float g, float b) override { Seen(59, "SetStrokeRgb", r, g, b); }
    void SetFillRgb(float r, float g, float b) override { Seen(60, "SetFillRgb", r, g, b); }
    void SetStrokeCmyk(float c, float m, float y, float k) override { Seen(61, "SetStrokeCmyk", c, m, y, k); }
    void SetFillCmyk(float c, float m, float y, float k) override { Seen(62, "SetFillCmyk", c, m, y, k); }
    void PaintShading(const std::string& n) override { Seen(63, "PaintShading", n); }
    void InlineImage(const Core::PDFObjectDictionary& d, const std::string& data) override
    {
        // Bytes picks the Append overload that writes (data). A plain std::string would be taken
        // for a name and written with a slash before it.
        Seen(64, "InlineImage", d, Bytes{data});
        // Seen stored nothing when calls are not kept, and back() on an empty vector is undefined.
        // The two sizes are filled in even when arguments are not recorded, so images can be
        // compared without their data.
        if (keepCalls_) {
            calls_.back().entries = d.GetCount();
            calls_.back().dataLength = data.size();
        }
    }
    void PaintXObject(const std::string& n) override { Seen(65, "PaintXObject", n); }
    void MarkPoint(const std::string& t) override { Seen(66, "MarkPoint", t); }
    void MarkPointWithPropertyName(const std::string& t, const std::string& n) override
    {
        Seen(67, "MarkPointWithPropertyName", t, n);
    }
    void MarkPointWithProperties(const std::string& t, const Core::PDFObjectDictionary& d) override
    {
        Seen(68, "MarkPointWithProperties", t, d);
    }
    void BeginMarkedContent(const std::string& t) override { Seen(69, "BeginMarkedContent", t); }
    void BeginMarkedContentWithPropertyName(const std::string& t, const std::string& n) override
    {
        Seen(70, "BeginMarkedContentWithPropertyName", t, n);
    }
    void BeginMarkedContentWithProperties(const std::string& t, const Core::PDFObjectDictionary& d) override
    {
        Seen(71, "BeginMarkedContentWithProperties", t, d);
    }
    void EndMarkedContent() override { Seen(72, "EndMarkedContent"); }
    void BeginCompatibility() override { Seen(73, "BeginCompatibility"); }
    void EndCompatibility() override { Seen(74, "EndCompatibility"); }
    void CompatibilityContent(const std::string& asRead) override { Seen(75, "CompatibilityContent", Bytes{asRead}); }

private:
    // Inline image data, written as (bytes).
    struct Bytes {
        // A reference, so the data is not copied on its way to Append. The wrapper is a temporary
        // that lasts until the call to Seen ends, and must not be stored.
        const std::string& data;
    };

    // The one place where calls are recorded. The template takes whatever arguments an operator
    // has, and overload resolution finds the matching Append for each of them.
    template <class... Args>
    void Seen(int slot, const char* operation, const Args&... args)
    {
        // Counted before the early return, so GetCount is right even when no calls are kept.
        ++count_;
        if (!keepCalls_)
            return;
        Call call;
        call.slot = slot;
        call.operation = operation;
        // The parser is asked while it is making the call, and the results are copied into the
        // record, so they still describe this operator after the parser has moved on.
        if (parser_ && slot != 0) {
            call.keyword = parser_->GetOperator();
            call.operands = parser_->GetOperandCount();
        }
        // The fold over the comma operator runs from left to right, which keeps the arguments in
        // order; for an operator without arguments it does nothing and the text stays empty.
        if (recordArguments_)
            ((Append(call.arguments, args)), ...);
        calls_.push_back(std::move(call));
    }

    // Puts a space between items but none before the first. The overloads call it before they
    // write, so no trailing space is left either.
    static void Separate(std::string& out)
    {
        if (!out.empty())
            out += ' ';
    }
    static void Append(std::string& out, float value)
    {
        char text[32];
        // to_chars gives the shortest text that reads back as the same float, whatever the locale:
        // 0.5 becomes "0.5" and 100000 becomes "1e+05". It writes no terminating null, so the end
        // comes from result.ptr.
        const auto result = std::to_chars(text, text + sizeof text, value);
        Separate(out);
        out.append(text, result.ptr);
    }
    static void Append(std::string& out, int32_t value)
    {
        Separate(out);
        out += std::to_string(value);
    }
    // Strings passed as they are count as names: "GS1" becomes "/GS1" and an empty name a lone
    // slash. The characters are not escaped.
    static void Append(std::string& out, const std::string& name)
    {
        Separate(out);
        out += "/" + name;
    }
    static void Append(std::string& out, const Math::Matrix& m)
    {
        // The six values go through the float overload one by one, so a move by 72 and 720 reads
        // "1 0 0 1 72 720", without brackets.
        for (float value : {m.a, m.b, m.c, m.d, m.e, m.f})
            Append(out, value);
    }
    static void Append(std::string& out, const std::vector<float>& values)
    {
        Separate(out);
        out += '[';
        // Built apart so that its first number gets no space after the bracket: {0.5, 1} becomes
        // "[0.5 1]" and an empty list "[]". With a pattern name P1 after {0.5}, the whole text is
        // "[0.5] /P1".
        std::string inner;
        for (float value : values)
            Append(inner, value);
        out += inner + ']';
    }
    // Takes the string, array and dictionary arguments through their common base and lets the
    // object write itself into a memory buffer.
    static void Append(std::string& out, const Core::PDFObject& object)
    {
        Core::CMemory_Output_Buffer buffer;
        // Save is called on a non-const reference, while the adaptor's arguments are const, hence
        // the cast.
        const_cast<Core::PDFObject&>(object).Save(buffer, true);
        Separate(out);
        out += buffer.TakeString();
    }
    static void Append(std::string& out, const Bytes& bytes)
    {
        Separate(out);
        out += "(" + bytes.data + ")";
    }

    bool recordArguments_;
    bool keepCalls_;
    // Not owned. While it is set, the parser must stay alive for as long as calls are recorded.
    const Core::ContentStreamParser* parser_ = nullptr;
    std::vector<Call> calls_;
    // Kept apart from calls_.size(), which stays 0 when calls are not kept.
    size_t count_ = 0;
};

} // namespace pdfprobe
