// Core::ContentStreamParser: drives a Core::ContentStreamAdaptor through the
// operators of a content stream.
//
// Operands are made from tokens into per-kind object pools and stacked until
// an operator takes them; the pools free them together, every so many
// operators and when the parser goes, so nothing is freed one by one. Damage costs as little as possible: an
// error inside an operator drops that operator; an unknown operator is
// skipped (silently between "BX" and "EX", which are there for operators a
// reader may not know, and whose markers and unknown operators are handed to
// the adaptor as read, so that a rewrite keeps them); a token outside an operator that makes no operand
// (a lexer error, a stray "]") is skipped. The parse always goes on to the
// end of the stream, and each thing it dropped is listed as a problem.
//
//   Core::ParseContentStream(std::make_shared<Core::MemoryContentStream>(bytes), adaptor);
#pragma once

#include "content/ContentStreamAdaptor.h"
#include "content/ContentStreamLexer.h"

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

class PDFObject;
class PDFObjectDictionary;

// Something the parser dropped or had to guess: where in the stream (the
// bytes read when it was met) and what.
struct ContentStreamProblem {
    int64_t offset = 0;
    std::string text;
};

class ContentStreamParser {
public:
    ContentStreamParser(std::shared_ptr<std::istream> input, ContentStreamAdaptor& adaptor);
    ~ContentStreamParser();
    ContentStreamParser(const ContentStreamParser&) = delete;
    ContentStreamParser& operator=(const ContentStreamParser&) = delete;

    // The operator loop; does not call EndOfContent.
    void Run();

    // What the parse dropped or guessed so far, the first ones of them; the
    // rest are only counted.
    const std::vector<ContentStreamProblem>& GetProblems() const { return problems_; }
    size_t GetUnlistedProblemCount() const { return unlistedProblems_; }

    // While the adaptor is being called: the operator's keyword as written
    // and the number of operands that stood before it.
    const std::string& GetOperator() const { return token_.text; }
    size_t GetOperandCount() const { return operandCount_; }

private:
    struct Pools;

    bool NextToken(ContentStreamToken& token);
    void PushBack(const ContentStreamToken& token);
    PDFObject* MakeOperand(ContentStreamToken& token);
    PDFObject* ReadArray();
    PDFObject* ReadDictionary();
    // An element of an array or a dictionary: as MakeOperand, but two
    // integers followed by R make a reference.
    PDFObject* MakeValue(ContentStreamToken& token);
    // After an integer token: the integer, or a reference when the next two
    // tokens are an integer of at most 65535 and the keyword R.
    PDFObject* IntegerOrReference(int64_t value);
    // Dictionary entries up to ">>", or for an inline image up to the
    // keyword that ends them (normally "ID").
    PDFObjectDictionary* ReadEntries(bool inlineImage);

    // Executes the keyword in token_; false for an unknown operator.
    bool Execute();
    // Inside "BX" ... "EX", before the keyword in token_ runs: keeps the
    // markers and unknown operators, with their operands, as read; a known
    // operator hands on what was kept before it.
    void KeepCompatibilityContent();
    // Gives the adaptor the content kept so far, if any; outside every
    // section, capturing stops.
    void HandOnKeptContent();
    // "q" and "Q" within the nesting bound.
    void SaveGraphicsState();
    void RestoreGraphicsState();
    // "BI": the dictionary, the data and the adaptor's call.
    void InlineImage();
    void Report(std::string text);
    bool ExecuteOperator(const std::string& keyword);

    PDFObject* Pop();
    float PopNumber();
    int32_t PopInteger();
    const std::string& PopName();
    const class PDFObjectString& PopString();
    const class PDFObjectArray& PopArray();
    std::vector<float> PopComponents();
    PDFObject* PopNameOrDictionary();
    // "SC" and "sc", or with named "SCN" and "scn": the components, and a
    // pattern name on top of them for the latter.
    void SetColor(bool stroke, bool named);
    void PopNumbers(float* values, int count);

    ContentStreamAdaptor& adaptor_;
    ContentStreamLexer lexer_;
    std::unique_ptr<Pools> pools_;
    std::deque<PDFObject*> operands_;
    ContentStreamToken token_;
    std::vector<ContentStreamToken> pushedBack_;
    size_t operandCount_ = 0;
    size_t operatorsSinceRenewal_ = 0;
    int32_t depth_ = 0;
    // Open "BX" sections; unknown operators inside them are no problem.
    int32_t compatibilityDepth_ = 0;
    // The run of markers and unknown operators of the open section not yet
    // handed on, as read.
    std::string keptContent_;
    // Open "q", and those past the bound that were ignored (and whose "Q"
    // are ignored too).
    int32_t saveDepth_ = 0;
    int32_t ignoredSaves_ = 0;
    std::vector<ContentStreamProblem> problems_;
    size_t unlistedProblems_ = 0;
};

// Whether the keyword is an operator of the content syntax (the whole
// keyword: "Cfoo" is none).
bool IsContentOperator(std::string_view keyword);

// Parses the whole stream into the adaptor, then calls its EndOfContent.
// problems, when given, receives what the parse dropped or guessed (with a
// last entry that counts those not listed).
void ParseContentStream(std::shared_ptr<std::istream> input, ContentStreamAdaptor& adaptor,
    std::vector<ContentStreamProblem>* problems = nullptr);

} // namespace Core
