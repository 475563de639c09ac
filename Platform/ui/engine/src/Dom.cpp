/*
 * Builds a tree of elements from HTML text and answers selector queries on it. Parse lets libxml2
 * read the page, copies the result into elements that own their children, and frees the libxml2
 * document. Queries parse the selector on each call and walk the tree, handing out pointers that
 * the document still owns. The one behaviour carried out here is the selection of a tab, which
 * changes attributes and states and then notifies the sink.
 */
#include <ui/engine/Dom.h>
#include <ui/engine/Selector.h>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>

namespace uiengine {
namespace {

// A page nested deeper than this is cut there: the start page is a dozen
// levels deep, and the bound keeps the recursive copy and matching short.
constexpr int kMaxDepth = 200;

// Frees the libxml2 document on every way out of Parse, early returns included.
struct XmlDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

std::string ToString(const xmlChar* s)
{
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// Returns the number of elements copied below from. Text goes to the enclosing element, and other
// node kinds, such as comments, are skipped.
size_t CopyTree(xmlNode* from, Element* to, int depth)
{
    size_t count = 0;
    for (xmlNode* n = from->children; n != nullptr; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            to->AppendText(ToString(n->content));
            continue;
        }
        // The top element has depth 1, so elements exist down to level 200; at that level text is
        // still taken but child elements are dropped.
        if (n->type != XML_ELEMENT_NODE || depth >= kMaxDepth)
            continue;
        auto child = std::make_unique<Element>(ToString(n->name));
        for (xmlAttr* a = n->properties; a != nullptr; a = a->next) {
            // The string is allocated by libxml2 and must be released with xmlFree. It is null for
            // an attribute without content, which ToString turns into an empty string.
            xmlChar* value = xmlNodeListGetString(n->doc, a->children, 1);
            child->SetAttribute(ToString(a->name), ToString(value));
            xmlFree(value);
        }
        Element* placed = to->AppendChild(std::move(child));
        count += 1 + CopyTree(n, placed, depth + 1);
    }
    return count;
}

// Visits an element before its children, so the matches come out in document order.
void Collect(Element* e, const Selector& sel, std::vector<Element*>& out)
{
    if (sel.Matches(e))
        out.push_back(e);
    for (const auto& c : e->children())
        Collect(c.get(), sel, out);
}

} // namespace

// Takes ownership; child must not be null. The returned pointer stays valid when children_ grows,
// because the vector moves only the owning pointers.
Element* Element::AppendChild(std::unique_ptr<Element> child)
{
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

// An absent attribute gives nullopt, which callers can tell from one that is present but empty.
// Names compare exactly, case included.
std::optional<std::string> Element::Attribute(std::string_view name) const
{
    for (const auto& [n, v] : attributes_)
        if (n == name)
            return v;
    return std::nullopt;
}

// Replaces an existing value in place, so a name occurs at most once and the first match in
// Attribute is the only one.
void Element::SetAttribute(std::string_view name, std::string value)
{
    for (auto& [n, v] : attributes_)
        if (n == name) {
            v = std::move(value);
            return;
        }
    attributes_.emplace_back(std::string(name), std::move(value));
}

void Element::RemoveAttribute(std::string_view name)
{
    std::erase_if(attributes_, [&](const auto& a) { return a.first == name; });
}

bool Element::HasClass(std::string_view name) const
{
    auto classes = Attribute("class");
    if (!classes)
        return false;
    std::string_view rest = *classes;
    // Compares whole words: in "tab  active" the first round rejects "tab", the second skips both
    // spaces and finds "active", while "act" does not match. An empty name never matches.
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(" \t\r\n\f");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        size_t end = rest.find_first_of(" \t\r\n\f");
        if (rest.substr(0, end) == name)
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return false;
}

// Reads a list of its own, apart from the attributes, so the text of a "style" attribute does not
// show up here.
std::optional<std::string> Element::StyleAttribute(std::string_view name) const
{
    for (const auto& [n, v] : styles_)
        if (n == name)
            return v;
    return std::nullopt;
}

void Element::SetStyleAttribute(std::string_view name, std::string value)
{
    for (auto& [n, v] : styles_)
        if (n == name) {
            v = std::move(value);
            return;
        }
    styles_.emplace_back(std::string(name), std::move(value));
}

std::unique_ptr<Document> Document::Parse(std::string_view html)
{
    // The upper bound keeps the cast to int below from overflowing.
    if (html.empty() || html.size() > INT_MAX)
        return nullptr;
    std::unique_ptr<xmlDoc, XmlDocFree> doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.htm",
        "UTF-8", HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc)
        return nullptr;
    xmlNode* top = xmlDocGetRootElement(doc.get());
    if (top == nullptr)
        return nullptr;
    auto out = std::make_unique<Document>();
    out->root_ = std::make_unique<Element>(ToString(top->name));
    for (xmlAttr* a = top->properties; a != nullptr; a = a->next) {
        xmlChar* value = xmlNodeListGetString(top->doc, a->children, 1);
        out->root_->SetAttribute(ToString(a->name), ToString(value));
        xmlFree(value);
    }
    // The 1 stands for the top element, which CopyTree does not count.
    out->elementCount_ = 1 + CopyTree(top, out->root_.get(), 1);
    return out;
}

// A selector that cannot be parsed gives an empty list, the same as one without matches.
std::vector<Element*> Document::Select(std::string_view selector) const
{
    std::vector<Element*> out;
    auto sel = Selector::Parse(selector);
    if (sel && root_)
        Collect(root_.get(), *sel, out);
    return out;
}

Element* Document::SelectFirst(std::string_view selector) const
{
    auto all = Select(selector);
    return all.empty() ? nullptr : all.front();
}

bool Document::Matches(const Element* element, std::string_view selector) const
{
    auto sel = Selector::Parse(selector);
    return sel && sel->Matches(element);
}

namespace {
void CollectTabs(Element* e, std::vector<Element*>& out)
{
    if (e->Attribute("role") == "page-tab")
        out.push_back(e);
    for (const auto& c : e->children())
        CollectTabs(c.get(), out);
}
} // namespace

// Each call on an element is recorded, even for a method not handled here; false means that
// nothing was done.
bool Document::CallBehaviorMethod(Element* element, std::string_view method, std::string_view argument)
{
    if (element == nullptr)
        return false;
    behaviorCalls_.emplace_back(std::string(method), std::string(argument));
    if (method != "select")
        return false;
    // The tab behaviour: the tab that opens the named panel becomes the
    // selected one and reports its expansion.
    std::vector<Element*> tabs;
    CollectTabs(element, tabs);
    Element* chosen = nullptr;
    for (Element* tab : tabs) {
        // Only the first tab with the panel is chosen; a second one with the same panel is
        // deselected like the rest. If none matches, all tabs end up deselected and the call still
        // returns true.
        if (tab->Attribute("panel") == argument && chosen == nullptr) {
            chosen = tab;
            tab->SetAttribute("selected", "");
            tab->SetState(kStateCurrent | kStateExpanded, 0);
        } else {
            tab->RemoveAttribute("selected");
            tab->SetState(0, kStateCurrent | kStateExpanded);
        }
    }
    // Called after the loop, so the receiver sees all the tabs in their final state.
    if (chosen != nullptr && sink_)
        sink_(kEventElementExpanded, chosen, element);
    return true;
}

} // namespace uiengine
