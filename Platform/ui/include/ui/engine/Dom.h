// The headless UI engine's page model: an HTML page parsed into a tree of
// elements that carry attributes, text, state bits and style attributes, but
// no layout and no pixels. Page logic runs its element operations against it
// exactly as it would against a drawn page.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uiengine {

// Element state bits the page logic reads and sets.
enum StateBit : uint32_t {
    kStateChecked = 0x40,
    kStateExpanded = 0x200,
    kStateCurrent = 0x20,
};

// Behaviour event codes delivered to a page handler.
enum EventCode : uint32_t {
    kEventButtonClick = 0,
    kEventElementExpanded = 0x91,
};

class Element {
public:
    explicit Element(std::string tag) : tag_(std::move(tag)) {}
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& tag() const { return tag_; }
    Element* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Element>>& children() const { return children_; }
    Element* AppendChild(std::unique_ptr<Element> child);

    std::optional<std::string> Attribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const { return Attribute(name).has_value(); }
    void SetAttribute(std::string_view name, std::string value);
    void RemoveAttribute(std::string_view name);
    const std::vector<std::pair<std::string, std::string>>& attributes() const { return attributes_; }
    bool HasClass(std::string_view name) const;

    uint32_t state() const { return state_; }
    void SetState(uint32_t set, uint32_t clear) { state_ = (state_ & ~clear) | set; }

    // The element's own text: the text of its direct text children joined.
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    void AppendText(std::string_view text) { text_.append(text); }

    std::optional<std::string> StyleAttribute(std::string_view name) const;
    void SetStyleAttribute(std::string_view name, std::string value);

private:
    std::string tag_;
    Element* parent_ = nullptr;
    std::vector<std::unique_ptr<Element>> children_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<std::pair<std::string, std::string>> styles_;
    std::string text_;
    uint32_t state_ = 0;
};

class Document;

// Receives the behaviour events that the engine's own behaviours raise
// (a tab strip's "select" reports the tab it expanded).
using EventSink = std::function<void(uint32_t code, Element* target, Element* source)>;

class Document {
public:
    // Parses HTML text with libxml2's HTML parser. Text that holds no element
    // at all gives null; libxml2 recovers from broken markup as a browser does.
    static std::unique_ptr<Document> Parse(std::string_view html);

    Element* root() const { return root_.get(); }
    size_t elementCount() const { return elementCount_; }

    // Elements that match the selector, in document order; an invalid
    // selector selects nothing.
    std::vector<Element*> Select(std::string_view selector) const;
    Element* SelectFirst(std::string_view selector) const;
    // Whether the element matches the selector (false for an invalid one).
    bool Matches(const Element* element, std::string_view selector) const;

    // Documents of the frames inside the page (":root frame"); none here, a
    // start page has no frames, but the operation answers.
    std::vector<Document*> FrameDocuments() const { return {}; }

    // Calls a named behaviour method of an element. Every call is recorded;
    // "select" on a tab strip owner marks the tab whose "panel" attribute is
    // the argument as selected, clears the others and raises
    // kEventElementExpanded with that tab as target. Returns whether the
    // behaviour knew the method.
    bool CallBehaviorMethod(Element* element, std::string_view method, std::string_view argument);
    const std::vector<std::pair<std::string, std::string>>& behaviorCalls() const { return behaviorCalls_; }
    void SetEventSink(EventSink sink) { sink_ = std::move(sink); }

private:
    std::unique_ptr<Element> root_;
    size_t elementCount_ = 0;
    std::vector<std::pair<std::string, std::string>> behaviorCalls_;
    EventSink sink_;
};

} // namespace uiengine
