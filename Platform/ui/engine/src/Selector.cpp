/*
 * Parses a subset of CSS selectors and tests elements against it. Selector::Parse runs a
 * recursive-descent Parser that yields one ComplexSelector per comma-separated alternative, and a
 * syntax error in one of them refuses the whole text. Matches then tries the alternatives in turn,
 * walking each from its rightmost compound up through the element's ancestors. Both halves rely on
 * childCombinators[i] describing the link between compounds i and i + 1.
 */
#include <ui/engine/Dom.h>
#include <ui/engine/Selector.h>

#include <cctype>
#include <map>
#include <utility>

namespace uiengine {
namespace {

// Bounds a selector's size so that matching stays linear in the page: the
// page logic's selectors are a few dozen characters.
constexpr size_t kMaxSelectorLength = 1024;

bool IsNameChar(char c)
{
    // The cast matters: isalnum is undefined for negative char values, which bytes above 127 can
    // be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    // Succeeds only when the whole text is used up. A trailing comma fails, because the next round
    // finds no compound. On failure out may already hold earlier alternatives, which Parse throws
    // away.
    bool ParseList(std::vector<ComplexSelector>& out)
    {
        for (;;) {
            SkipSpace();
            ComplexSelector complex;
            if (!ParseComplex(complex))
                return false;
            out.push_back(std::move(complex));
            SkipSpace();
            if (pos_ == s_.size())
                return true;
            if (s_[pos_] != ',')
                return false;
            ++pos_;
        }
    }

private:
    void SkipSpace()
    {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }

    std::string Name()
    {
        size_t start = pos_;
        while (pos_ < s_.size() && IsNameChar(s_[pos_]))
            ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    // Leaves one more compound than combinators: "a > b c" gives the compounds a, b, c and the
    // combinators true, false.
    bool ParseComplex(ComplexSelector& out)
    {
        SimpleSelector first;
        if (!ParseCompound(first))
            return false;
        out.compounds.push_back(std::move(first));
        for (;;) {
            // White space is itself the descendant combinator, so the position before skipping is
            // kept to tell "a b" from a compound that simply ended.
            size_t before = pos_;
            SkipSpace();
            bool child = false;
            if (pos_ < s_.size() && s_[pos_] == '>') {
                child = true;
                ++pos_;
                SkipSpace();
            } else if (pos_ == before || pos_ == s_.size() || s_[pos_] == ',') {
                // The chain ends here. At the end or a comma pos_ stays put; otherwise no space
                // was skipped and pos_ already equals before. A stray character, as in "a$", is
                // left for ParseList to refuse.
                pos_ = pos_ == s_.size() || s_[pos_] == ',' ? pos_ : before;
                return true;
            }
            SimpleSelector next;
            if (!ParseCompound(next))
                return false;
            out.compounds.push_back(std::move(next));
            out.childCombinators.push_back(child);
        }
    }

    // Reads an optional tag or '*', then any run of #id, .class, [attribute] and :root parts with
    // no space between them. An empty tag means that the tag isn't tested.
    bool ParseCompound(SimpleSelector& out)
    {
        size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '*') {
            out.tag.assign(1, '*'); // operator=("*") trips gcc 12's -Wrestrict
            ++pos_;
        } else {
            out.tag = Name();
        }
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '#' || c == '.') {
                ++pos_;
                std::string name = Name();
                if (name.empty())
                    return false;
                if (c == '#')
                    out.id = std::move(name);
                else
                    out.classes.push_back(std::move(name));
            } else if (c == '[') {
                ++pos_;
                SimpleSelector::AttributeTest test;
                SkipSpace();
                test.name = Name();
                SkipSpace();
                if (test.name.empty() || pos_ >= s_.size())
                    return false;
                // Without '=' the value stays unset and the test asks only for presence;
                // [panel=""] sets an empty value, which the attribute must equal.
                if (s_[pos_] == '=') {
                    ++pos_;
                    SkipSpace();
                    std::string value;
                    if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\'')) {
                        char quote = s_[pos_++];
                        // The value runs to the next quote of the same kind and there are no
                        // escapes, so the other quote kind may appear inside it.
                        size_t end = s_.find(quote, pos_);
                        if (end == std::string_view::npos)
                            return false;
                        value = std::string(s_.substr(pos_, end - pos_));
                        pos_ = end + 1;
                    } else {
                        value = Name();
                    }
                    test.value = std::move(value);
                    SkipSpace();
                }
                if (pos_ >= s_.size() || s_[pos_] != ']')
                    return false;
                ++pos_;
                out.attributes.push_back(std::move(test));
            } else if (c == ':') {
                ++pos_;
                // Any other pseudo-class fails the parse, so "a:hover" selects nothing rather than
                // being read as "a".
                if (Name() != "root")
                    return false;
                out.root = true;
            } else {
                break;
            }
        }
        // False when nothing was consumed, which is how "" and the missing right side of "div >"
        // are refused.
        return pos_ > start;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

// Every part that is present must hold. Tags compare without regard to case; ids and attribute
// values compare exactly.
bool MatchesCompound(const SimpleSelector& sel, const Element* e)
{
    if (!sel.tag.empty() && sel.tag != "*") {
        // Equal lengths are needed before the loop below indexes both strings.
        if (e->tag().size() != sel.tag.size())
            return false;
        for (size_t i = 0; i < sel.tag.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(e->tag()[i]))
                != std::tolower(static_cast<unsigned char>(sel.tag[i])))
                return false;
    }
    if (sel.root && e->parent() != nullptr)
        return false;
    if (!sel.id.empty() && e->Attribute("id") != sel.id)
        return false;
    for (const auto& c : sel.classes)
        if (!e->HasClass(c))
            return false;
    for (const auto& a : sel.attributes) {
        auto v = e->Attribute(a.name);
        if (!v || (a.value && *v != *a.value))
            return false;
    }
    return true;
}

// Right-to-left match of compounds [0, last] ending at element e. Results
// are remembered per (compound, element), so that a descendant chain on a
// deep page costs compounds x depth steps instead of growing with every
// combination of ancestors.
class ChainMatcher {
public:
    explicit ChainMatcher(const ComplexSelector& sel) : sel_(sel) {}

    // Each recursive call lowers last, so a lookup can't reach a key whose result is still being
    // computed.
    bool From(size_t last, const Element* e)
    {
        auto key = std::make_pair(last, e);
        if (auto it = memo_.find(key); it != memo_.end())
            return it->second;
        bool result = Compute(last, e);
        memo_[key] = result;
        return result;
    }

private:
    // For "#TabsMenu > [panel]" on a tab inside .strip, compound 1 matches the tab, then From(0,
    // strip) fails on the id, and the result is false.
    bool Compute(size_t last, const Element* e)
    {
        if (!MatchesCompound(sel_.compounds[last], e))
            return false;
        if (last == 0)
            return true;
        if (sel_.childCombinators[last - 1])
            return e->parent() != nullptr && From(last - 1, e->parent());
        // The nearest match isn't enough: in "a > b c" the closest b may have another parent while
        // a b further out sits under an a. So each ancestor is tried until one completes the
        // chain.
        for (const Element* a = e->parent(); a != nullptr; a = a->parent())
            if (From(last - 1, a))
                return true;
        return false;
    }

    const ComplexSelector& sel_;
    // Keyed by element address, so results hold only while the tree is unchanged; Matches builds a
    // new matcher for each alternative and call.
    std::map<std::pair<size_t, const Element*>, bool> memo_;
};

} // namespace

std::optional<Selector> Selector::Parse(std::string_view text)
{
    if (text.empty() || text.size() > kMaxSelectorLength)
        return std::nullopt;
    Selector out;
    Parser parser(text);
    if (!parser.ParseList(out.alternatives_))
        return std::nullopt;
    return out;
}

bool Selector::Matches(const Element* element) const
{
    if (element == nullptr)
        return false;
    // ParseComplex stores a first compound before it can succeed, so a parsed alternative is never
    // empty and size() - 1 doesn't wrap.
    for (const auto& alt : alternatives_)
        if (ChainMatcher(alt).From(alt.compounds.size() - 1, element))
            return true;
    return false;
}

} // namespace uiengine
