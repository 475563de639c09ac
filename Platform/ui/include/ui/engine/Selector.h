// The CSS selector subset of the headless engine: type, "#id", ".class",
// "[attr]", "[attr="v"]", ":root", the descendant and ">" combinators and
// comma-separated lists.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uiengine {

class Element;

struct SimpleSelector {
    std::string tag; // empty or "*": any
    std::string id;
    std::vector<std::string> classes;
    struct AttributeTest {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<AttributeTest> attributes;
    bool root = false;
};

struct ComplexSelector {
    // compounds[i] is joined to compounds[i - 1] by combinators[i - 1];
    // true: ">" (child), false: descendant.
    std::vector<SimpleSelector> compounds;
    std::vector<bool> childCombinators;
};

class Selector {
public:
    // Null for text outside the subset.
    static std::optional<Selector> Parse(std::string_view text);
    bool Matches(const Element* element) const;

private:
    std::vector<ComplexSelector> alternatives_;
};

} // namespace uiengine
