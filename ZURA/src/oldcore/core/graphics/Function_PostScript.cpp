// The calculator function (FunctionType 4): the program is parsed once into
// nodes holding ready values and operator numbers, then run on an operand
// stack of its own at each evaluation.
#include "base/Core_Exception.h"
#include "cos/PDFObject.h"
#include "cos/IPDFFile.h"
#include "file/PDFFile.h"
#include "graphics/Function.h"
#include "resources/Repository.h"

#include <charconv>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>

namespace Core {

namespace {

// Bounds on outside input: the program text, how deep procedures nest and
// how many values the stack may hold during a run (PostScript
// interpreters allow 100 operands for this subset; a little room above).
constexpr size_t kMaxProgramText = 1 << 20;
// ParseToken counts the outer procedure as depth 0, so 64 levels are accepted and a 65th fails the
// parse. Run and WriteNodes recurse along the same tree, so this also bounds their call depth.
constexpr int32_t kMaxProcedureNesting = 64;
constexpr size_t kMaxStackDepth = 1000;

// The position of a word is its operator number, so this table and Op must keep the same order.
// The parser takes the first entry that matches as a prefix, so a word that begins with another
// must stand before it: "neg" before "ne", "ifelse" before "if".
const char* const kOperators[] = {
    "abs",
    "add",
    "atan",
    "ceiling",
    "cos",
    "cvi",
    "cvr",
    "div",
    "exp",
    "floor",
    "idiv",
    "ln",
    "log",
    "mod",
    "mul",
    "neg",
    "round",
    "sin",
    "sqrt",
    "sub",
    "truncate",
    "and",
    "bitshift",
    "eq",
    "false",
    "ge",
    "gt",
    "le",
    "lt",
    "ne",
    "not",
    "or",
    "true",
    "xor",
    "ifelse",
    "if",
    "copy",
    "dup",
    "exch",
    "index",
    "pop",
    "roll",
};
constexpr int32_t kOperatorCount = sizeof(kOperators) / sizeof(kOperators[0]);
// Catches a word added or removed here without a look at Op; it checks the count only, not that
// the two orders agree.
static_assert(kOperatorCount == 42);

enum Op : int32_t {
    OpAbs,
    OpAdd,
    OpAtan,
    OpCeiling,
    OpCos,
    OpCvi,
    OpCvr,
    OpDiv,
    OpExp,
    OpFloor,
    OpIdiv,
    OpLn,
    OpLog,
    OpMod,
    OpMul,
    OpNeg,
    OpRound,
    OpSin,
    OpSqrt,
    OpSub,
    OpTruncate,
    OpAnd,
    OpBitshift,
    OpEq,
    OpFalse,
    OpGe,
    OpGt,
    OpLe,
    OpLt,
    OpNe,
    OpNot,
    OpOr,
    OpTrue,
    OpXor,
    OpIfelse,
    OpIf,
    OpCopy,
    OpDup,
    OpExch,
    OpIndex,
    OpPop,
    OpRoll,
};

// The kind is more than a label: "and", "or", "xor" and "not" work on bits for an Integer and on
// truth values otherwise.
enum class Kind : uint8_t { Integer = 0, Real = 1, Boolean = 2 };

// One operand. Integers and booleans live in i (a boolean as 0 or 1) and reals in r; the field not
// in use stays 0, so read through the To functions unless the kind is known.
struct Value {
    Kind kind = Kind::Integer;
    int32_t i = 0;
    float r = 0;

    static Value Int(int32_t v) { return {Kind::Integer, v, 0}; }
    static Value Real(float v) { return {Kind::Real, 0, v}; }
    static Value Bool(bool v) { return {Kind::Boolean, v ? 1 : 0, 0}; }
    int32_t ToInt() const
    {
        if (kind != Kind::Real)
            return i;
        // Out-of-range reals saturate instead of invoking undefined behaviour.
        if (!(r > -2147483648.0f))
            return std::isnan(r) ? 0 : std::numeric_limits<int32_t>::min();
        // As a float this constant rounds to 2147483648, so the test also stops exactly 2^31,
        // which the cast below could not hold. The next smaller float, 2147483520, still fits.
        if (r >= 2147483647.0f)
            return std::numeric_limits<int32_t>::max();
        // The cast drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2.
        return static_cast<int32_t>(r);
    }
    // A float holds integers exactly only up to 2^24, so 16777217 comes back as 16777216.
    float ToReal() const { return kind == Kind::Real ? r : static_cast<float>(i); }
    bool ToBool() const { return kind == Kind::Real ? r != 0.0f : i != 0; }
};

} // namespace

// One element of a parsed program; type tells which of the other members counts. Procedures own
// their children, so a program is a tree that is freed with its root.
struct FunctionPostScript::Node {
    enum Type : uint8_t { ValueNode, OperatorNode, ProcedureNode } type = ValueNode;
    Value value;
    int32_t op = 0;
    std::vector<Node> procedure;
};

namespace {

using Node = FunctionPostScript::Node;

// Recursive descent over the text in a single forward pass. It keeps only a reference, so the
// string must outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    // One token from the position; false when the text there is no token.
    bool ParseToken(Node& node, int32_t depth)
    {
        SkipSpace();
        if (pos_ >= text_.size())
            return false;
        const char c = text_[pos_];
        if (c == '{') {
            // Checked before the brace is consumed and before any recursion, so hostile nesting
            // ends in a failed parse and not in an exhausted call stack.
            if (depth >= kMaxProcedureNesting)
                return false;
            ++pos_;
            node.type = Node::ProcedureNode;
            SkipSpace();
            while (pos_ < text_.size() && text_[pos_] != '}') {
                Node child;
                // One unreadable child fails the whole program; nothing is skipped or repaired.
                if (!ParseToken(child, depth + 1))
                    return false;
                node.procedure.push_back(std::move(child));
                SkipSpace();
            }
            // The text ended before the closing brace.
            if (pos_ >= text_.size())
                return false;
            ++pos_;
            return true;
        }
        // A leading plus sign is not taken as a number, and no operator starts with one, so "+5"
        // fails the parse.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            return ParseNumber(node);
        // Matching is by prefix and asks for no separator after the word, so "dup mul" and
        // "dupmul" give the same two nodes. Near the end of the text compare sees a shorter piece,
        // which cannot equal the full word.
        for (int32_t op = 0; op < kOperatorCount; ++op) {
            const size_t length = std::strlen(kOperators[op]);
            if (text_.compare(pos_, length, kOperators[op]) != 0)
                continue;
            pos_ += length;
            // The two constants become values here, so running them is a plain push and Apply does
            // not meet them in a parsed program.
            if (op == OpTrue || op == OpFalse) {
                node.type = Node::ValueNode;
                node.value = Value::Bool(op == OpTrue);
            } else {
                node.type = Node::OperatorNode;
                node.op = op;
            }
            return true;
        }
        return false;
    }

private:
    void SkipSpace()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    // Reads an optional minus, digits and at most one point with more digits. Exponents are not
    // read: in "1e5" the number ends after 1, and "e5" then matches no operator.
    bool ParseNumber(Node& node)
    {
        const size_t start = pos_;
        bool real = false;
        if (text_[pos_] == '-')
            ++pos_;
        auto digits = [&] {
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
        };
        digits();
        if (pos_ < text_.size() && text_[pos_] == '.') {
            real = true;
            ++pos_;
            digits();
        }
        const std::string token = text_.substr(start, pos_ - start);
        // A sign or a point without a digit is no number, while "5." and ".5" both pass.
        if (token == "-" || token == "." || token == "-.")
            return false;
        node.type = Node::ValueNode;
        if (real) {
            // from_chars reads the C locale's decimal point whatever the
            // process's locale; a number past the float range is held at
            // the largest float of its sign, never infinity.
            float value = 0;
            const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
            if (error == std::errc::result_out_of_range)
                value = token[0] == '-' ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
            node.value = Value::Real(value);
        } else {
            // An integer too large for 32 bits becomes a real.
            const long long value = std::strtoll(token.c_str(), nullptr, 10);
            // strtoll holds longer numbers at the limits of long long, so even thirty digits
            // arrive here as a value and leave as a real of about 9.2e18.
            if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
                node.value = Value::Real(static_cast<float>(value));
            else
                node.value = Value::Int(static_cast<int32_t>(value));
        }
        return true;
    }

    const std::string& text_;
    size_t pos_ = 0;
};

[[noreturn]] void Underflow()
{
    throw CResources_Exception(ECE_FunctionFailed, "PostScript function: stack underflow");
}

[[noreturn]] void OutOfRange()
{
    throw CResources_Exception(ECE_FunctionFailed, "PostScript function: stack index out of range");
}

// The operand stack and the interpreter loop. Each evaluation builds its own Machine and only
// reads the nodes, so evaluations running at once share no changing state.
class Machine {
public:
    std::deque<Value> stack; // front is the top

    void Push(const Value& value)
    {
        if (stack.size() >= kMaxStackDepth)
            throw CResources_Exception(ECE_FunctionFailed, "PostScript function: stack overflow");
        stack.push_front(value);
    }
    Value Pop()
    {
        if (stack.empty())
            Underflow();
        Value value = stack.front();
        stack.pop_front();
        return value;
    }

    // Walks the nodes in order. There is no looping operator, so a node runs at most once per
    // evaluation and the program always ends.
    void Run(const std::vector<Node>& program)
    {
        for (size_t k = 0; k < program.size(); ++k) {
            const Node& node = program[k];
            if (node.type == Node::ValueNode) {
                Push(node.value);
                continue;
            }
            if (node.type == Node::ProcedureNode) {
                // Procedures are never pushed. The operator that uses them stands after them, so
                // the loop looks ahead: at the first brace of "x 0 gt {A} {B} ifelse" the
                // condition is already on top of the stack.
                if (k + 1 < program.size() && IsOperator(program[k + 1], OpIf)) {
                    if (Pop().ToBool())
                        Run(node.procedure);
                    // Steps over the "if" whether or not the procedure ran; the loop's own
                    // increment then moves to the next node.
                    k += 1;
                } else if (k + 2 < program.size() && program[k + 1].type == Node::ProcedureNode
                    && IsOperator(program[k + 2], OpIfelse)) {
                    // The condition is popped before the chosen procedure starts, so that
                    // procedure sees only the values beneath it.
                    Run(Pop().ToBool() ? node.procedure : program[k + 1].procedure);
                    k += 2;
                }
                // A procedure without "if" or "ifelse" after it does nothing.
                continue;
            }
            Apply(node.op);
        }
    }

private:
    static bool IsOperator(const Node& node, int32_t op) { return node.type == Node::OperatorNode && node.op == op; }

    static double Degrees(double radians) { return radians * 180.0 / M_PI; }
    static double Radians(double degrees) { return degrees * M_PI / 180.0; }

    // The result is a real even for an integer operand: "5 neg" leaves -5.0, and a program needs
    // "cvi" to get an integer again. A value outside the function's domain raises nothing; the
    // square root of -1 is pushed as NaN.
    void Unary(double (*f)(double))
    {
        const Value a = Pop();
        Push(Value::Real(static_cast<float>(f(a.ToReal()))));
    }

    // Operands come off in reverse: the first Pop is the right-hand one, so "7 2 sub" pops b = 2,
    // then a = 7. A missing operand throws from Pop.
    void Apply(int32_t op)
    {
        switch (op) {
        case OpAbs: Unary([](double v) { return std::fabs(v); }); break;
        case OpNeg: Unary([](double v) { return -v; }); break;
        case OpSqrt: Unary([](double v) { return std::sqrt(v); }); break;
        case OpLn: Unary([](double v) { return std::log(v); }); break;
        case OpLog: Unary([](double v) { return std::log10(v); }); break;
        case OpSin: Unary([](double v) { return std::sin(Radians(v)); }); break;
        case OpCos: Unary([](double v) { return std::cos(Radians(v)); }); break;
        case OpCeiling: Unary([](double v) { return std::ceil(v); }); break;
        case OpFloor: Unary([](double v) { return std::floor(v); }); break;
        // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2, where std::round would
        // give -3.
        case OpRound: Unary([](double v) { return std::floor(v + 0.5); }); break;
        case OpTruncate: Unary([](double v) { return std::trunc(v); }); break;
        case OpCvr: Unary([](double v) { return v; }); break;
        case OpCvi: Push(Value::Int(Pop().ToInt())); break;
        case OpAtan: {
            const double den = Pop().ToReal();
            const double num = Pop().ToReal();
            double angle = Degrees(std::atan2(num, den));
            // atan2 yields -180 to 180, so negative angles are moved up by a full turn: "-1 0
            // atan" gives -90, then 270.
            if (angle < 0)
                angle += 360.0;
            Push(Value::Real(static_cast<float>(angle)));
            break;
        }
        case OpExp: {
            const double exponent = Pop().ToReal();
            const double base = Pop().ToReal();
            Push(Value::Real(static_cast<float>(std::pow(base, exponent))));
            break;
        }
        case OpAdd:
        case OpSub:
        case OpMul:
        case OpDiv: {
            // Integers are converted as well, so "3 4 add" leaves the real 7 and a large sum
            // cannot overflow an int32_t.
            const float b = Pop().ToReal();
            const float a = Pop().ToReal();
            const float r = op == OpAdd ? a + b : op == OpSub ? a - b : op == OpMul ? a * b : a / b;
            Push(Value::Real(r));
            break;
        }
        case OpIdiv:
        case OpMod: {
            // 64 bits, because the smallest int32_t divided by -1 does not fit in 32. Reals are
            // truncated first, and the quotient goes toward zero: "-7 2 idiv" gives -3 and "-7 2
            // mod" gives -1.
            const int64_t b = Pop().ToInt();
            const int64_t a = Pop().ToInt();
            // Division by zero has no result: 0 keeps evaluation defined.
            int64_t r = 0;
            if (b != 0)
                r = op == OpIdiv ? a / b : a % b;
            Push(Value::Int(static_cast<int32_t>(r)));
            break;
        }
        case OpEq:
        case OpNe:
        case OpGt:
        case OpGe:
        case OpLt:
        case OpLe: {
            // All kinds are compared as floats, so the integer 1, the real 1.0 and true are equal
            // to each other.
            const float b = Pop().ToReal();
            const float a = Pop().ToReal();
            bool r = false;
            switch (op) {
            case OpEq: r = a == b; break;
            case OpNe: r = a != b; break;
            case OpGt: r = a > b; break;
            case OpGe: r = a >= b; break;
            case OpLt: r = a < b; break;
            default: r = a <= b; break;
            }
            Push(Value::Bool(r));
            break;
        }
        case OpAnd:
        case OpOr:
        case OpXor: {
            const Value b = Pop();
            const Value a = Pop();
            // The kind of the top operand alone decides. An Integer there makes the operation
            // bitwise and converts the other operand: "12 10 and" gives 8, "12 10 xor" gives 6.
            // Anything else is treated as truth values.
            if (b.kind == Kind::Integer) {
                const uint32_t x = static_cast<uint32_t>(a.ToInt());
                const uint32_t y = static_cast<uint32_t>(b.i);
                const uint32_t r = op == OpAnd ? (x & y) : op == OpOr ? (x | y) : (x ^ y);
                Push(Value::Int(static_cast<int32_t>(r)));
            } else {
                const bool x = a.ToBool();
                const bool y = b.ToBool();
                Push(Value::Bool(op == OpAnd ? (x && y) : op == OpOr ? (x || y) : (x != y)));
            }
            break;
        }
        case OpNot: {
            const Value a = Pop();
            // Bitwise for an integer, so "5 not" gives -6; a real or a boolean gives its logical
            // opposite.
            if (a.kind == Kind::Integer)
                Push(Value::Int(~a.i));
            else
                Push(Value::Bool(!a.ToBool()));
            break;
        }
        case OpBitshift: {
            const int32_t shift = Pop().ToInt();
            const auto value = static_cast<uint32_t>(Pop().ToInt());
            uint32_t r = 0;
            // Positive counts shift left, negative ones right: "1 4 bitshift" gives 16, "40 -2
            // bitshift" gives 10. C++ leaves shifts by 32 or more undefined, so those keep the
            // result 0. The value is unsigned, so a right shift fills with zeros, also for
            // negative numbers.
            if (shift >= 0 && shift < 32)
                r = value << shift;
            else if (shift < 0 && shift > -32)
                r = value >> -shift;
            Push(Value::Int(static_cast<int32_t>(r)));
            break;
        }
        case OpDup: {
            const Value a = Pop();
            Push(a);
            Push(a);
            break;
        }
        case OpExch: {
            const Value b = Pop();
            const Value a = Pop();
            Push(b);
            Push(a);
            break;
        }
        case OpPop: Pop(); break;
        case OpIndex: {
            // The position is popped first and counts from the new top, so 0 repeats the top value
            // and "8 9 1 index" pushes 8.
            const int32_t i = Pop().ToInt();
            if (i < 0 || static_cast<size_t>(i) >= stack.size())
                OutOfRange();
            Push(stack[static_cast<size_t>(i)]);
            break;
        }
        case OpCopy: {
            const int32_t c = Pop().ToInt();
            if (c < 1)
                break;
            // Tested before the first push. In the loop the index stays at c - 1 because each push
            // moves the values one place deeper: with 3 on top of 2 and c = 2, it copies 2, then
            // 3, leaving 3 2 3 2 from the top.
            if (static_cast<size_t>(c) > stack.size())
                OutOfRange();
            // Copies of the top c values, in their order: the deepest first.
            for (int32_t k = 0; k < c; ++k)
                Push(stack[static_cast<size_t>(c - 1)]);
            break;
        }
        case OpRoll: {
            const int32_t j = Pop().ToInt();
            const int32_t c = Pop().ToInt();
            // Both operands are already off the stack here, so a roll that does nothing still
            // consumes them.
            if (c == 0 || j == 0)
                break;
            // A negative count has no meaning: nothing to roll.
            if (c < 0)
                break;
            // Also keeps the rotation within the stack, and c small enough that the sum below
            // cannot overflow.
            if (static_cast<size_t>(c) > stack.size())
                Underflow();
            // Positive j moves the top value down: with the top at index 0,
            // rotating the first c values left by (j mod c) does that.
            const int32_t shift = ((j % c) + c) % c;
            // The remainder of a negative j is negative, hence the added c above. For "10 20 30 40
            // 4 -1 roll" the shift is 3, which turns 40 30 20 10 (top first) into 10 40 30 20.
            std::rotate(stack.begin(), stack.begin() + shift, stack.begin() + c);
            break;
        }
        default:
            // "true", "false", "if", "ifelse" met on their own do nothing.
            break;
        }
    }
};

// The reverse of the parser: a space before each token and braces around each procedure, so the
// text parses again. An empty program becomes "{ }".
void WriteNodes(const std::vector<Node>& nodes, std::string& out)
{
    out += "{";
    for (const Node& node : nodes) {
        out += ' ';
        switch (node.type) {
        case Node::ValueNode:
            if (node.value.kind == Kind::Boolean) {
                out += node.value.i ? "true" : "false";
            } else if (node.value.kind == Kind::Integer) {
                out += std::to_string(node.value.i);
            } else {
                // Plain decimal, no exponent: what the parser reads back.
                // Written in the C locale; a value that is not finite (none
                // is parsed, but a program may be built in memory) gives 0.
                char buffer[64];
                const double real = std::isfinite(node.value.r) ? static_cast<double>(node.value.r) : 0.0;
                // The largest float has 39 digits before the point; with sign, point and nine
                // decimals that makes 50 characters, which fit the buffer. Digits past the ninth
                // decimal are not kept.
                const auto written = std::to_chars(buffer, buffer + sizeof buffer, real, std::chars_format::fixed, 9);
                std::string text(buffer, written.ptr);
                if (text.find('.') != std::string::npos) {
                    // The loop stops at the point at the latest: "0.500000000" becomes "0.5" and
                    // "2.000000000" becomes "2.".
                    while (text.back() == '0')
                        text.pop_back();
                }
                // The zero completes "2." to "2.0". The point has to stay, since without it the
                // parser would read the value back as an integer.
                if (text.back() == '.')
                    text += '0';
                out += text;
            }
            break;
        case Node::OperatorNode: out += kOperators[node.op]; break;
        case Node::ProcedureNode: WriteNodes(node.procedure, out); break;
        }
    }
    out += " }";
}

} // namespace

// Defined here and not in the header because destroying program_ needs the complete Node type.
FunctionPostScript::FunctionPostScript() = default;
FunctionPostScript::~FunctionPostScript() = default;

bool FunctionPostScript::Parse(const std::string& text)
{
    // Dropped first, so a failed parse leaves no program, not the previous one.
    program_.reset();
    if (text.size() > kMaxProgramText)
        return false;
    Parser parser(text);
    Node root;
    // Only the first token is read, and it must be a procedure; a bare number or operator is
    // refused. Text after its closing brace is not looked at.
    if (!parser.ParseToken(root, 0) || root.type != Node::ProcedureNode)
        return false;
    // Only the contents of the outer procedure are kept; WriteNodes puts its braces back.
    program_ = std::make_unique<std::vector<Node>>(std::move(root.procedure));
    return true;
}

void FunctionPostScript::Load(PDFObjectStream& stream, IPDFFile* file)
{
    // A program that cannot be read evaluates to zeros.
    Parse(stream.GetDecodedData(file));
}

// Reads m values and writes n, so the caller's arrays must be that long, and domain must hold a
// pair of bounds for each input. Load sets none of these. Errors while running leave as
// exceptions.
void FunctionPostScript::Evaluate(const float* inputs, float* outputs) const
{
    if (!program_) {
        for (int32_t i = 0; i < n; ++i)
            outputs[i] = 0.0f;
        return;
    }
    Machine machine;
    for (int32_t i = 0; i < m; ++i) {
        float x = inputs[i];
        // Written as a negated test so that NaN, which fails every comparison, also becomes the
        // lower bound.
        if (!(x >= domain[2 * i]))
            x = domain[2 * i];
        if (x > domain[2 * i + 1])
            x = domain[2 * i + 1];
        // Pushed in order, so the last input is on top when the program starts.
        machine.Push(Value::Real(x));
    }
    machine.Run(*program_);
    for (int32_t i = 0; i < n; ++i) {
        // Too few results throw, possibly after some outputs have been written; surplus values
        // deeper in the stack are ignored.
        if (static_cast<size_t>(i) >= machine.stack.size())
            OutOfRange();
        // The top of the stack is the last output: with n = 3, i = 0 fills outputs[2] and i = 2
        // fills outputs[0].
        const int32_t output = n - 1 - i;
        outputs[output] = ClipToRange(machine.stack[static_cast<size_t>(i)].ToReal(), output);
    }
}

std::string FunctionPostScript::ProgramText() const
{
    std::string text;
    if (program_)
        WriteNodes(*program_, text);
    return text;
}

std::unique_ptr<PDFObject> FunctionPostScript::Save(Repository& repository) const
{
    // Both entries are needed to write this type, so without either one nothing is added to the
    // file.
    if (!hasDomain || !hasRange)
        return nullptr;
    // The program is written anew from its nodes, so the spacing of the loaded text is lost. The
    // empty dictionary means no entries beyond the common ones.
    return SaveStream(repository, ProgramText(), PDFObjectDictionary());
}

} // namespace Core
