#include "BookSource.h"
#include "Defaults.h"
#include "Fonts.h"
#include "Hyphenation.h"
#include "ImageInfo.h"
#include "ebook/Engine.h"

#include <litehtml.h>
#include <litehtml/el_image.h>
#include <litehtml/el_text.h>
#include <linebreak.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace ebook {

const std::string* Node::Attribute(const std::string& key) const
{
    const auto found = attributes.find(key);
    return found == attributes.end() ? nullptr : &found->second;
}

namespace {

// One line of the laid-out book in document coordinates, for pagination.
constexpr const char* kTableDisplay =
    "table { display: table } thead { display: table-row-group } tbody { display: table-row-group } "
    "tfoot { display: table-row-group } tr { display: table-row } td, th { display: table-cell } "
    "caption { display: table-caption }";

constexpr const char* kSoftHyphen = "\xC2\xAD";
constexpr size_t kMaxWordBytes = 256;

// litehtml sizes an image only as a block or an inline block: an inline
// image is laid out as an inline block, which is how it sits in a line. The
// display is a protected member, reached through a derived class's name.
struct DisplayAccess : litehtml::html_tag {
    static void InlineImagesAsBlocks(const litehtml::element::ptr& el, int depth)
    {
        if (auto* image = dynamic_cast<litehtml::el_image*>(el.get());
            image && image->get_display() == litehtml::display_inline)
            static_cast<litehtml::html_tag*>(image)->*(&DisplayAccess::m_display) = litehtml::display_inline_block;
        if (depth > 1000)
            return;
        for (size_t i = 0; i < el->get_children_count(); ++i)
            InlineImagesAsBlocks(el->get_child(static_cast<int>(i)), depth + 1);
    }

    // Where a text's "hyphenate" is "auto", its words become pieces that end
    // in a soft hyphen at each point the patterns allow, so that a line may
    // end inside a word; the soft hyphen shows only at a line's end.
    static void Hyphenate(const litehtml::element::ptr& el, const Hyphenator& hyphenator, int depth)
    {
        if (depth > 1000)
            return;
        auto& children = el.get()->*(&DisplayAccess::m_children);
        const char* mode = el->get_style_property("hyphenate", true, nullptr);
        const bool on = mode && strcmp(mode, "auto") == 0;
        for (size_t i = 0; i < children.size(); ++i) {
            const litehtml::element::ptr child = children[i];
            if (!dynamic_cast<litehtml::el_text*>(child.get())) {
                Hyphenate(child, hyphenator, depth + 1);
                continue;
            }
            if (!on || child->is_white_space())
                continue;
            std::string text;
            child->get_text(text);
            size_t first = 0, last = text.size();
            while (first < last && !isalpha(static_cast<unsigned char>(text[first])))
                ++first;
            while (last > first && !isalpha(static_cast<unsigned char>(text[last - 1])))
                --last;
            const std::vector<size_t> points = hyphenator.Points(text.substr(first, last - first));
            if (points.empty())
                continue;
            std::vector<litehtml::element::ptr> pieces;
            size_t start = 0;
            for (const size_t point : points) {
                pieces.push_back(Piece(text.substr(start, first + point - start) + kSoftHyphen, child, el));
                start = first + point;
            }
            pieces.push_back(Piece(text.substr(start), child, el));
            children.erase(children.begin() + static_cast<long>(i));
            children.insert(children.begin() + static_cast<long>(i), pieces.begin(), pieces.end());
            i += pieces.size() - 1;
        }
    }

    static litehtml::element::ptr Piece(const std::string& text, const litehtml::element::ptr& word,
        const litehtml::element::ptr& parent)
    {
        auto piece = std::make_shared<litehtml::el_text>(text.c_str(), word->get_document());
        piece->parent(parent);
        piece->parse_styles(false);
        return piece;
    }
};

// Coordinates past this are taken at it: a style may ask for lengths of
// 10^11 units, and the walk adds a few coordinates at a time, which must stay
// inside int. A book of 300,000 pages is still within it.
constexpr int64_t kMaxCoordinate = int64_t{1} << 28;

int Clamp(int64_t value)
{
    return static_cast<int>(std::clamp(value, -kMaxCoordinate, kMaxCoordinate));
}

// An element's content box as the layout placed it, within the bound.
struct Placement {
    int x, y, width, height;
};

Placement PlacementOf(const litehtml::element::ptr& el)
{
    const litehtml::position p = el->get_placement();
    return {Clamp(p.x), Clamp(p.y), Clamp(p.width), Clamp(p.height)};
}

struct FlowLine {
    int top = 0;
    int bottom = 0;
    bool keepWithNext = false; // the last line of a block that avoids a break after it
    int groupTop = INT_MIN;    // top of an enclosing block that avoids breaks inside it
    int groupBottom = INT_MIN;
};

uint32_t Argb(const litehtml::web_color& colour)
{
    return static_cast<uint32_t>(colour.alpha) << 24 | static_cast<uint32_t>(colour.red) << 16
        | static_cast<uint32_t>(colour.green) << 8 | colour.blue;
}

std::u16string Utf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = cp << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

enum class Allocation { kDone, kOutOfMemory };

// Runs work that allocates by what a book asks for; an allocation that
// fails ends the work (its objects are unwound by then) and is told.
template <typename Work>
Allocation WithinMemory(Work&& work)
{
    try {
        work();
        return Allocation::kDone;
    } catch (const std::bad_alloc&) {
        return Allocation::kOutOfMemory;
    } catch (const std::length_error&) {
        return Allocation::kOutOfMemory; // a size past what a container can hold
    }
}

} // namespace

struct Document::Impl final : litehtml::document_container {
    FontSet fonts;
    Limits limits;
    int fontSize = 10;
    int margins[4] = {0, 0, 0, 0};
    BookSource book;
    bool loaded = false;
    std::string userSheet;
    int renderWidth = 0;
    int renderHeight = 0;
    int yOffset = 0; // document y of the piece being laid out
    // The element whose colour the last word took, within the piece being
    // laid out, and that colour.
    const litehtml::element* colourOwner = nullptr;
    uint32_t ownerColour = 0;

    std::unique_ptr<Node> root;
    std::unordered_map<std::string, const Node*> ids;
    std::unordered_map<const Node*, int> tops;           // document y of nodes with an id
    std::unordered_map<const Node*, std::string> images; // image nodes -> container name
    std::vector<FlowLine> flow;
    std::vector<int> breaks; // document y of forced page breaks
    std::vector<int> pageStarts;
    std::vector<int> pageHeights;
    std::map<std::string, std::optional<ImageSize>> imageSizes;

    // --- layout container ---------------------------------------------------
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
        unsigned int, litehtml::font_metrics* fm) override
    {
        FontSet::Instance* font =
            fonts.Get(faceName ? faceName : "", size, weight >= 600, italic == litehtml::fontStyleItalic);
        if (fm) {
            fonts.Metrics(font, fm->ascent, fm->descent, fm->height, fm->x_height);
            fm->draw_spaces = false;
        }
        return reinterpret_cast<litehtml::uint_ptr>(font);
    }
    void delete_font(litehtml::uint_ptr) override {}
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override
    {
        auto* instance = reinterpret_cast<FontSet::Instance*>(font);
        const size_t length = strlen(text);
        // A piece that ends in a soft hyphen may end a line, where the hyphen
        // shows: it is measured with the hyphen, so that a hyphenated line
        // keeps within its width. (Inside a line the pieces of a word are
        // drawn as one text, so the room left there shows nowhere.)
        const size_t soft = strlen(kSoftHyphen);
        if (length > soft && strcmp(text + length - soft, kSoftHyphen) == 0)
            return fonts.Width(instance, text, length - soft) + fonts.Width(instance, "-", 1);
        return fonts.Width(instance, text, length);
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
        const litehtml::position&) override
    {
    }
    // Words split where Unicode line breaking allows a break (after a hyphen
    // or a slash, between ideographs), spaces one by one.
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
        const std::function<void(const litehtml::tchar_t*)>& on_space) override
    {
        static const bool initialised = (init_linebreak(), true);
        (void)initialised;
        const size_t length = strlen(text);
        // Only a break between two characters of one word is asked for
        // below, and Unicode line breaking never allows one between two
        // ASCII letters or digits, whatever stands around them: a text of
        // nothing else (a megabytes-long line of one letter) needs no
        // breaking pass.
        std::vector<char> breaks(length, LINEBREAK_NOBREAK);
        const bool lettersAndBlanks = std::all_of(text, text + length, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '\t'
                || c == '\n' || c == '\r' || c == '\f';
        });
        if (!lettersAndBlanks)
            set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text), length, "en", breaks.data());
        std::string word;
        for (size_t i = 0; i < length; ++i) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                if (!word.empty())
                    on_word(word.c_str());
                word.clear();
                const char space[2] = {c, 0};
                on_space(space);
                continue;
            }
            word += c;
            // A word past this length is laid out in pieces that a line may
            // end between (as CSS's overflow-wrap does): no real word is so
            // long, and one of megabytes would be measured and kept whole.
            const bool tooLong = word.size() >= kMaxWordBytes && i + 1 < length
                && (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80;
            if (tooLong || (breaks[i] == LINEBREAK_ALLOWBREAK && i + 1 < length && text[i + 1] != ' ')) {
                on_word(word.c_str());
                word.clear();
            }
        }
        if (!word.empty())
            on_word(word.c_str());
    }
    int pt_to_px(int pt) const override { return pt; }
    int get_default_font_size() const override { return fontSize; }
    const litehtml::tchar_t* get_default_font_name() const override { return "Times New Roman"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
    void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) override
    {
        sz.width = sz.height = 0;
        const auto size = ImageSizeOf(src ? src : "");
        if (!size)
            return;
        // Images are scaled down, keeping their shape, to fit one page.
        double scale = 1.0;
        if (size->width > renderWidth)
            scale = static_cast<double>(renderWidth) / size->width;
        if (size->height * scale > renderHeight)
            scale = static_cast<double>(renderHeight) / size->height;
        sz.width = std::max(1, static_cast<int>(size->width * scale));
        sz.height = std::max(1, static_cast<int>(size->height * scale));
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override
    {
        for (char& c : text) {
            if (tt == litehtml::text_transform_uppercase)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            else if (tt == litehtml::text_transform_lowercase)
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
    }
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override
    {
        client = litehtml::position(0, 0, renderWidth, renderHeight);
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
        const std::shared_ptr<litehtml::document>&) override
    {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override
    {
        media.type = litehtml::media_type_print;
        media.width = media.device_width = renderWidth;
        media.height = media.device_height = renderHeight;
        media.color = 8;
        media.resolution = 72;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture = "";
    }

    std::optional<ImageSize> ImageSizeOf(const std::string& name)
    {
        auto found = imageSizes.find(name);
        if (found != imageSizes.end())
            return found->second;
        std::optional<ImageSize> size;
        if (const auto data = book.Stream(name))
            size = ReadImageSize(*data);
        if (size && static_cast<uint64_t>(size->width) * static_cast<uint64_t>(size->height) > limits.maxImagePixels)
            size.reset();
        imageSizes[name] = size;
        return size;
    }

    // --- render tree --------------------------------------------------------
    struct Box {
        int x, y, width, height; // document coordinates
    };

    static Box BorderBox(const litehtml::element::ptr& el)
    {
        const Placement p = PlacementOf(el);
        const int64_t left = Edge(el->padding_left(), el->border_left());
        const int64_t top = Edge(el->padding_top(), el->border_top());
        const int64_t right = Edge(el->padding_right(), el->border_right());
        const int64_t bottom = Edge(el->padding_bottom(), el->border_bottom());
        return {Clamp(p.x - left), Clamp(p.y - top), Clamp(p.width + left + right), Clamp(p.height + top + bottom)};
    }

    // A padding and a border together, within the bound.
    static int Edge(int padding, int border) { return Clamp(static_cast<int64_t>(Clamp(padding)) + Clamp(border)); }

    static bool IsBlockLevel(const litehtml::element::ptr& el)
    {
        if (dynamic_cast<litehtml::el_text*>(el.get()))
            return false;
        switch (el->get_display()) {
        case litehtml::display_inline:
        case litehtml::display_inline_block:
        case litehtml::display_inline_text:
        case litehtml::display_inline_table: return false;
        default: return true;
        }
    }

    static Display DisplayOf(litehtml::style_display display)
    {
        switch (display) {
        case litehtml::display_none: return Display::None;
        case litehtml::display_inline:
        case litehtml::display_inline_block:
        case litehtml::display_inline_text: return Display::Inline;
        case litehtml::display_list_item: return Display::ListItem;
        case litehtml::display_table:
        case litehtml::display_inline_table: return Display::Table;
        case litehtml::display_table_row_group: return Display::TableRowGroup;
        case litehtml::display_table_header_group: return Display::TableHeaderGroup;
        case litehtml::display_table_footer_group: return Display::TableFooterGroup;
        case litehtml::display_table_row: return Display::TableRow;
        case litehtml::display_table_column_group: return Display::TableColumnGroup;
        case litehtml::display_table_column: return Display::TableColumn;
        case litehtml::display_table_cell: return Display::TableCell;
        case litehtml::display_table_caption: return Display::TableCaption;
        default: return Display::Block;
        }
    }

    static RenderMethod ContainerMethod(Display display)
    {
        switch (display) {
        case Display::Table: return RenderMethod::Table;
        case Display::TableRowGroup: return RenderMethod::TableRowGroup;
        case Display::TableHeaderGroup: return RenderMethod::TableHeaderGroup;
        case Display::TableFooterGroup: return RenderMethod::TableFooterGroup;
        case Display::TableRow: return RenderMethod::TableRow;
        case Display::TableColumnGroup: return RenderMethod::TableColumnGroup;
        case Display::TableColumn: return RenderMethod::TableColumn;
        default: return RenderMethod::Block;
        }
    }

    static RenderMethod FinalMethod(Display display)
    {
        switch (display) {
        case Display::ListItem: return RenderMethod::ListItem;
        case Display::TableCaption: return RenderMethod::TableCaption;
        default: return RenderMethod::Final;
        }
    }

    std::unique_ptr<Node> MakeNode(const litehtml::element::ptr& el, const Node* parent)
    {
        auto node = std::make_unique<Node>();
        node->name = el->get_tagName() ? el->get_tagName() : "";
        for (const char* key : {"id", "href", "class", "src"})
            if (const char* value = el->get_attr(key))
                node->attributes[key] = value;
        node->parent = parent;
        node->style.display = DisplayOf(el->get_display());
        node->fontSize = el->get_font_size();
        if (const litehtml::background* bg = el->get_background(true); bg && bg->m_color.alpha != 0)
            node->style.background = Argb(bg->m_color);
        node->style.paddingLeft = {Edge(el->padding_left(), el->border_left()), Length::Unit::Px};
        node->style.paddingRight = {Edge(el->padding_right(), el->border_right()), Length::Unit::Px};
        node->style.paddingTop = {Edge(el->padding_top(), el->border_top()), Length::Unit::Px};
        if (const auto* id = node->Attribute("id"); id && !ids.count(*id)) {
            ids[*id] = node.get();
            tops[node.get()] = yOffset + BorderBox(el).y;
        }
        return node;
    }

    static void SetRect(Node& node, const Box& box, const Box& parentBox)
    {
        node.x = box.x - parentBox.x;
        node.y = box.y - parentBox.y;
        node.width = box.width;
        node.height = box.height;
    }

    // A word, space, break or image of an inline run, in document coordinates.
    struct Item {
        enum Kind { Word, Space, Break, Image } kind;
        int x, top, width, height, baseline;
        std::string text;
        FontSet::Instance* font = nullptr;
        uint32_t colour = 0xFF000000;
        const Node* source = nullptr;
    };

    // Inline elements become inline nodes under the block that holds their
    // lines; their words and images become items.
    void CollectInline(const litehtml::element::ptr& el, Node& parentNode, std::vector<Item>& items, Node*& textNode,
        int depth)
    {
        if (auto* text = dynamic_cast<litehtml::el_text*>(el.get())) {
            const Placement p = PlacementOf(el);
            Item item{};
            item.x = p.x;
            item.top = p.y;
            item.width = p.width;
            item.height = p.height;
            if (el->is_white_space()) {
                // A space the layout collapsed into the one before it (or
                // dropped at a line's start) has no place of its own.
                if (el->skip())
                    return;
                item.kind = Item::Space;
                items.push_back(item);
                return;
            }
            item.kind = Item::Word;
            text->get_text(item.text);
            // Where white space is kept (pre), a line feed is where the
            // layout broke the line: it ends the line and draws nothing.
            if (item.text == "\n" || item.text == "\r") {
                items.push_back(Item{Item::Break, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr});
                return;
            }
            litehtml::font_metrics fm;
            item.font = reinterpret_cast<FontSet::Instance*>(el->get_font(&fm));
            item.baseline = Clamp(static_cast<int64_t>(p.y) + Clamp(fm.ascent));
            item.height = Clamp(fm.height);
            if (auto parent = el->parent()) {
                // The words of one element share its colour, looked up once.
                if (parent.get() != colourOwner) {
                    colourOwner = parent.get();
                    ownerColour = Argb(parent->get_color("color", true, litehtml::web_color(0, 0, 0)));
                }
                item.colour = ownerColour;
            }
            if (!textNode) {
                auto node = std::make_unique<Node>();
                node->isText = true;
                node->parent = &parentNode;
                textNode = node.get();
                parentNode.children.push_back(std::move(node));
            }
            item.source = textNode;
            items.push_back(item);
            return;
        }
        if (el->get_display() == litehtml::display_none)
            return;
        if (el->is_break()) {
            items.push_back(Item{Item::Break, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr});
            return;
        }
        auto node = MakeNode(el, &parentNode);
        node->method = RenderMethod::Inline;
        if (dynamic_cast<litehtml::el_image*>(el.get())) {
            const Placement p = PlacementOf(el);
            const auto src = node->Attribute("src");
            if (src && p.width > 0 && p.height > 0 && ImageSizeOf(*src)) {
                node->imageReference = *src;
                Item item{Item::Image, p.x, p.y, p.width, p.height, p.y + p.height, {}, nullptr, 0, node.get()};
                items.push_back(item);
            }
        }
        Node* own = node.get();
        parentNode.children.push_back(std::move(node));
        if (depth > limits.maxDepth)
            return;
        Node* ownText = nullptr;
        for (size_t i = 0; i < el->get_children_count(); ++i)
            CollectInline(el->get_child(static_cast<int>(i)), *own, items, ownText, depth + 1);
    }

    // Turns items into lines relative to the final block's content origin.
    void MakeLines(Node& block, const Box& content, const std::vector<Item>& items)
    {
        struct Pending {
            std::vector<const Item*> items;
        };
        std::vector<Pending> lines(1);
        int previousRight = INT_MIN;
        for (const Item& item : items) {
            if (item.kind == Item::Break) {
                lines.emplace_back();
                previousRight = INT_MIN;
                continue;
            }
            if (item.kind != Item::Space && !lines.back().items.empty() && item.x < previousRight - 1)
                lines.emplace_back();
            if (item.kind == Item::Space && lines.back().items.empty())
                continue;
            lines.back().items.push_back(&item);
            // Only words tell where a line goes on: a space's place says
            // nothing of the line it belongs to.
            if (item.kind != Item::Space)
                previousRight = item.x + item.width;
        }
        for (const Pending& pending : lines) {
            int top = INT_MAX, bottom = INT_MIN, baseline = INT_MIN, left = INT_MAX;
            size_t wordCount = 0;
            for (const Item* item : pending.items) {
                if (item->kind == Item::Space)
                    continue;
                ++wordCount;
                top = std::min(top, item->top);
                bottom = std::max(bottom, item->top + item->height);
                baseline = std::max(baseline, item->baseline);
                left = std::min(left, item->x);
            }
            if (top == INT_MAX)
                continue;
            Line line;
            line.x = left - content.x;
            line.y = top - content.y;
            line.height = bottom - top;
            line.baseline = baseline - top;
            // The whole book's lines stay laid out: each holds exactly its
            // words, without the room a growing vector leaves.
            line.words.reserve(wordCount);
            for (const Item* item : pending.items) {
                if (item->kind == Item::Space) {
                    // A space joins the word before it, so that runs read as text.
                    if (!line.words.empty() && !(line.words.back().flags & Word::ObjectFlag))
                        line.words.back().text += u' ';
                    continue;
                }
                Word word;
                word.x = item->x - left;
                word.width = item->width;
                word.yShift = item->baseline - baseline;
                word.source = item->source;
                if (item->kind == Item::Image) {
                    word.flags = Word::ObjectFlag;
                    word.objectHeight = item->height;
                } else {
                    word.text = Utf16(item->text);
                    word.font = fonts.Describe(item->font);
                    word.colour = item->colour;
                }
                line.words.push_back(std::move(word));
            }
            // A soft hyphen shows as a hyphen at the line's end only (its
            // width was measured with the piece, see text_width).
            for (size_t k = 0; k < line.words.size(); ++k) {
                std::u16string& text = line.words[k].text;
                if (text.empty() || text.back() != u'\u00AD')
                    continue;
                text.pop_back();
                if (k + 1 == line.words.size())
                    text += u'-';
            }
            // The spaces after a line's last word draw nothing and would
            // only give the line's end a height of its own.
            if (!line.words.empty()) {
                std::u16string& text = line.words.back().text;
                while (!text.empty() && text.back() == u' ' && text.size() > 1)
                    text.pop_back();
            }
            flow.push_back({yOffset + top, yOffset + bottom});
            block.lines.push_back(std::move(line));
        }
    }

    bool HasText(const std::vector<Item>& items) const
    {
        return std::any_of(items.begin(), items.end(),
            [](const Item& item) { return item.kind == Item::Word || item.kind == Item::Image; });
    }

    std::string Property(const litehtml::element::ptr& el, const char* name)
    {
        const char* value = el->get_style_property(name, false, nullptr);
        return value ? value : "";
    }

    // A block: its block children become nodes, runs of inline content
    // between them anonymous final blocks (or the block itself when it holds
    // inline content only).
    void BuildBlock(const litehtml::element::ptr& el, Node& node, const Box& box, int depth)
    {
        const size_t flowStart = flow.size();
        const Box content{box.x + node.style.paddingLeft.value, box.y + node.style.paddingTop.value, 0, 0};
        bool anyBlock = false;
        for (size_t i = 0; i < el->get_children_count() && !anyBlock; ++i) {
            const auto child = el->get_child(static_cast<int>(i));
            anyBlock = child->get_display() != litehtml::display_none && IsBlockLevel(child);
        }
        if (dynamic_cast<litehtml::el_image*>(el.get())) {
            // A block image is a final block of one object word.
            node.method = FinalMethod(node.style.display);
            std::vector<Item> items;
            const auto src = node.Attribute("src");
            const Placement p = PlacementOf(el);
            if (src && p.width > 0 && p.height > 0 && ImageSizeOf(*src)) {
                node.imageReference = *src;
                items.push_back(Item{Item::Image, p.x, p.y, p.width, p.height, p.y + p.height, {}, nullptr, 0, &node});
            }
            MakeLines(node, content, items);
        } else if (!anyBlock) {
            node.method = FinalMethod(node.style.display);
            std::vector<Item> items;
            Node* textNode = nullptr;
            for (size_t i = 0; i < el->get_children_count(); ++i)
                CollectInline(el->get_child(static_cast<int>(i)), node, items, textNode, depth + 1);
            MakeLines(node, content, items);
        } else {
            node.method = ContainerMethod(node.style.display);
            std::vector<Item> items;
            std::unique_ptr<Node> anonymous;
            Node* textNode = nullptr;
            auto flush = [&]() {
                if (anonymous && HasText(items)) {
                    int top = INT_MAX, bottom = INT_MIN;
                    for (const Item& item : items)
                        if (item.kind == Item::Word || item.kind == Item::Image) {
                            top = std::min(top, item.top);
                            bottom = std::max(bottom, item.top + item.height);
                        }
                    const Box own{content.x, top,
                        box.width - node.style.paddingLeft.value - node.style.paddingRight.value, bottom - top};
                    SetRect(*anonymous, own, box);
                    MakeLines(*anonymous, own, items);
                    node.children.push_back(std::move(anonymous));
                }
                anonymous.reset();
                items.clear();
                textNode = nullptr;
            };
            for (size_t i = 0; i < el->get_children_count(); ++i) {
                const auto child = el->get_child(static_cast<int>(i));
                if (child->get_display() == litehtml::display_none)
                    continue;
                if (IsBlockLevel(child)) {
                    flush();
                    if (depth <= limits.maxDepth)
                        BuildChild(child, node, box, depth + 1);
                    continue;
                }
                if (!anonymous) {
                    anonymous = std::make_unique<Node>();
                    anonymous->parent = &node;
                    anonymous->method = RenderMethod::Final;
                    anonymous->style.display = Display::Block;
                    anonymous->fontSize = node.fontSize;
                }
                CollectInline(child, *anonymous, items, textNode, depth + 1);
            }
            flush();
        }
        // Break rules of the block, for pagination.
        const std::string before = Property(el, "page-break-before");
        const std::string after = Property(el, "page-break-after");
        const std::string inside = Property(el, "page-break-inside");
        if (before == "always")
            breaks.push_back(yOffset + box.y);
        if (after == "always")
            breaks.push_back(yOffset + box.y + box.height);
        if (flow.size() > flowStart) {
            if (after == "avoid")
                flow.back().keepWithNext = true;
            if (inside == "avoid")
                for (size_t i = flowStart; i < flow.size(); ++i)
                    if (flow[i].groupTop == INT_MIN) {
                        flow[i].groupTop = flow[flowStart].top;
                        flow[i].groupBottom = flow.back().bottom;
                    }
        }
    }

    void BuildChild(const litehtml::element::ptr& el, Node& parent, const Box& parentBox, int depth)
    {
        auto node = MakeNode(el, &parent);
        const Box box = BorderBox(el);
        SetRect(*node, box, parentBox);
        BuildBlock(el, *node, box, depth);
        if (el->get_display() == litehtml::display_list_item)
            AddListMarker(el, *node);
        parent.children.push_back(std::move(node));
    }

    // The marker of a list item (the layout draws none) goes before the
    // first word of its first line, in that word's font.
    static void AddListMarker(const litehtml::element::ptr& el, Node& item)
    {
        const char* type = el->get_style_property("list-style-type", true, "disc");
        std::u16string marker;
        if (!strcmp(type, "decimal") || !strcmp(type, "lower-alpha") || !strcmp(type, "upper-alpha")
            || !strcmp(type, "lower-roman") || !strcmp(type, "upper-roman")) {
            int number = 1;
            if (const auto parent = el->parent()) {
                if (const char* start = parent->get_attr("start"))
                    number = atoi(start);
                for (size_t i = 0; i < parent->get_children_count(); ++i) {
                    const auto sibling = parent->get_child(static_cast<int>(i));
                    if (sibling == el)
                        break;
                    if (sibling->get_display() == litehtml::display_list_item)
                        ++number;
                }
            }
            for (const char c : std::to_string(number) + ".")
                marker += static_cast<char16_t>(c);
        } else if (!strcmp(type, "none")) {
            return;
        } else {
            marker = !strcmp(type, "circle") ? u"\u25E6" : !strcmp(type, "square") ? u"\u25AA" : u"\u2022";
        }
        Node* block = &item;
        while (block->lines.empty()) {
            Node* next = nullptr;
            for (const auto& child : block->children)
                if (!child->isText && (!child->lines.empty() || !child->children.empty())) {
                    next = child.get();
                    break;
                }
            if (!next)
                return;
            block = next;
        }
        Line& line = block->lines.front();
        const auto first =
            std::find_if(line.words.begin(), line.words.end(), [](const Word& w) { return w.font != nullptr; });
        if (first == line.words.end())
            return;
        Word word = *first;
        word.text = marker + u' ';
        word.flags = 0;
        word.width = first->font->size * static_cast<int>(marker.size() + 1) / 2;
        word.x = first->x - word.width - first->font->size / 2;
        word.yShift = first->yShift;
        line.words.insert(line.words.begin(), std::move(word));
    }

    void Paginate(int height)
    {
        pageStarts.clear();
        pageHeights.clear();
        if (flow.empty())
            return;
        std::stable_sort(flow.begin(), flow.end(), [](const FlowLine& a, const FlowLine& b) { return a.top < b.top; });
        std::sort(breaks.begin(), breaks.end());
        size_t nextBreak = 0;
        int start = 0;
        pageStarts.push_back(start);
        auto newPage = [&](int at) {
            if (at <= start)
                return;
            start = at;
            pageStarts.push_back(start);
        };
        for (size_t i = 0; i < flow.size(); ++i) {
            const FlowLine& line = flow[i];
            // Forced breaks between the page's start and this line: one page
            // break, at the last of them.
            int forced = INT_MIN;
            while (nextBreak < breaks.size() && breaks[nextBreak] <= line.top) {
                if (breaks[nextBreak] > start)
                    forced = breaks[nextBreak];
                ++nextBreak;
            }
            if (forced != INT_MIN && i > 0 && flow[i - 1].bottom > start) {
                newPage(std::min(forced, line.top));
                continue;
            }
            if (line.bottom - start <= height || line.top <= start)
                continue;
            int at = line.top;
            // Keep a block that avoids breaks inside whole when it fits a page.
            if (line.groupTop != INT_MIN && line.groupTop > start && line.groupBottom - line.groupTop <= height)
                at = std::min(at, line.groupTop);
            // Carry lines that avoid a break after them (headings) over too.
            for (size_t k = i; k > 0 && flow[k - 1].keepWithNext && flow[k - 1].top > start; --k)
                at = std::min(at, flow[k - 1].top);
            newPage(at);
        }
        const int end =
            flow.empty() ? 0 : std::max_element(flow.begin(), flow.end(), [](const FlowLine& a, const FlowLine& b) {
                return a.bottom < b.bottom;
            })->bottom;
        for (size_t i = 0; i < pageStarts.size(); ++i)
            pageHeights.push_back(i + 1 < pageStarts.size() ? pageStarts[i + 1] - pageStarts[i]
                                                            : std::max(1, std::min(height, end - pageStarts[i])));
    }
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;

bool Document::RegisterFont(const std::string& path)
{
    return impl_->fonts.AddFile(path);
}

void Document::RegisterFamily(const std::string& family, const std::string& installedFamily)
{
    impl_->fonts.AddAlias(family, installedFamily);
}

void Document::SetLimits(const Limits& limits)
{
    impl_->limits = limits;
}

void Document::SetFontSize(int size)
{
    impl_->fontSize = size;
}

void Document::SetPageMargins(int left, int top, int right, int bottom)
{
    impl_->margins[0] = left;
    impl_->margins[1] = top;
    impl_->margins[2] = right;
    impl_->margins[3] = bottom;
}

void Document::GetPageMargins(int& left, int& top, int& right, int& bottom) const
{
    left = impl_->margins[0];
    top = impl_->margins[1];
    right = impl_->margins[2];
    bottom = impl_->margins[3];
}

int Document::Load(const std::string& path)
{
    impl_->loaded = false;
    // A book whose reading runs out of memory is a book that did not load.
    if (WithinMemory([&] { impl_->book = LoadBookSource(path, impl_->limits); }) == Allocation::kOutOfMemory) {
        impl_->book = BookSource();
        impl_->book.Fail("reading it needs more memory than there is");
    }
    impl_->loaded = impl_->book.result == LoadOk;
    if (impl_->loaded)
        for (const FontFaceRule& face : impl_->book.fontFaces)
            if (const auto data = impl_->book.Stream(face.reference))
                impl_->fonts.AddMemory(*data, face.family, face.bold, face.italic);
    return impl_->book.result;
}

const std::string& Document::LoadMessage() const
{
    return impl_->book.message;
}

void Document::SetStyleSheet(const std::string& css)
{
    impl_->userSheet = css;
}

namespace {

void ClearLayout(Document::Impl& d)
{
    d.root.reset();
    d.ids.clear();
    d.tops.clear();
    d.images.clear();
    d.flow.clear();
    d.breaks.clear();
    d.pageStarts.clear();
    d.pageHeights.clear();
}

void RenderBook(Document::Impl& d, int width, int height)
{
    d.renderWidth = width;
    d.renderHeight = height;
    if (d.fonts.Empty()) {
        // Without any registered face the engine falls back on the
        // machine's serif face, so that text still has metrics.
        const std::string path = InstalledFonts().Find("Liberation Serif", false, false);
        if (path.empty() || !d.fonts.AddFile(path))
            return;
    }
    // The engine's defaults, then the user sheet; the book's own sheets
    // follow in the document and override both.
    const std::string masterSheet = DefaultElementSheet() + "\n" + ExpandStyleMacros(d.userSheet);
    // The layout tries each selector of its sheets on each element: a piece
    // gets the sheets without the selectors for elements it does not hold,
    // one context per set of element names.
    std::map<std::set<std::string>, std::unique_ptr<litehtml::context>> contexts;
    std::set<std::string> sheetClasses;
    SheetForElements(masterSheet, {}, &sheetClasses);
    auto contextFor = [&](const std::string& chunk) -> litehtml::context& {
        std::set<std::string> names = ElementNamesOf(chunk);
        // A class the sheets name is taken as held when its name shows
        // anywhere in the piece, in any case.
        std::string lower = chunk;
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        for (const std::string& name : sheetClasses)
            if (lower.find(std::string_view(name).substr(1)) != std::string::npos)
                names.insert(name);
        const auto [at, added] = contexts.try_emplace(std::move(names));
        if (added) {
            at->second = std::make_unique<litehtml::context>();
            at->second->load_master_stylesheet(SheetForElements(masterSheet, at->first).c_str());
        }
        return *at->second;
    };
    std::string head = "<html><head>";
    // Sheets go in as raw text: the HTML parser reads style content as is.
    for (const std::string& sheet : d.book.styleSheets) {
        std::string safe = sheet;
        for (size_t at; (at = safe.find("</")) != std::string::npos;)
            safe.replace(at, 2, "<\\/");
        head += "<style>" + safe + "</style>";
    }
    head += "</head><body>";
    // Table elements stay tables whatever the book's sheets say: the layout
    // of a table's parts as plain blocks would put every cell on one spot.
    litehtml::css tables;
    tables.parse_stylesheet(kTableDisplay, nullptr, nullptr, nullptr);
    tables.sort_selectors();
    static const Hyphenator hyphenator;

    // Each piece of the book is laid out on its own and stacked below the
    // one before; the engine's objects of a piece go once its nodes are made.
    d.root = std::make_unique<Node>();
    d.root->name = "book";
    d.root->method = RenderMethod::Block;
    d.root->width = width;
    d.yOffset = 0;
    for (std::string& chunk : d.book.chunks) {
        const std::string html = head + chunk + "</body></html>";
        auto document = litehtml::document::createFromUTF8(html.c_str(), &d, &contextFor(chunk), &tables);
        if (!document || !document->root())
            continue;
        DisplayAccess::InlineImagesAsBlocks(document->root(), 0);
        DisplayAccess::Hyphenate(document->root(), hyphenator, 0);
        document->render(width);
        const auto rootEl = document->root();
        auto node = d.MakeNode(rootEl, d.root.get());
        const Document::Impl::Box box = Document::Impl::BorderBox(rootEl);
        node->x = box.x;
        node->y = d.yOffset + box.y;
        node->width = box.width;
        node->height = box.height;
        d.colourOwner = nullptr; // the elements of the piece before are gone
        d.BuildBlock(rootEl, *node, box, 0);
        d.root->children.push_back(std::move(node));
        d.yOffset = Clamp(static_cast<int64_t>(d.yOffset) + box.y + box.height);
    }
    d.root->height = d.yOffset;
    d.Paginate(height);
}

} // namespace

void Document::Render(int width, int height)
{
    Impl& d = *impl_;
    ClearLayout(d);
    if (!d.loaded)
        return;
    // A layout that runs out of memory leaves the book without pages.
    if (WithinMemory([&] { RenderBook(d, width, height); }) == Allocation::kOutOfMemory) {
        ClearLayout(d);
        d.book.message = "laying it out needs more memory than there is";
    }
}

int Document::PageCount() const
{
    return static_cast<int>(impl_->pageStarts.size());
}

int Document::PageStart(int page) const
{
    return page >= 0 && page < PageCount() ? impl_->pageStarts[static_cast<size_t>(page)] : 0;
}

int Document::PageHeight(int page) const
{
    return page >= 0 && page < PageCount() ? impl_->pageHeights[static_cast<size_t>(page)] : 0;
}

const Node* Document::Root() const
{
    return impl_->root.get();
}

const Node* Document::ElementById(const std::string& id) const
{
    const auto found = impl_->ids.find(id);
    return found == impl_->ids.end() ? nullptr : found->second;
}

int Document::PageOfNode(const Node* node) const
{
    const auto found = impl_->tops.find(node);
    if (found == impl_->tops.end() || impl_->pageStarts.empty())
        return -1;
    const auto& starts = impl_->pageStarts;
    const auto after = std::upper_bound(starts.begin(), starts.end(), found->second);
    return after == starts.begin() ? 0 : static_cast<int>(after - starts.begin()) - 1;
}

std::vector<std::string> Document::EmbeddedFonts() const
{
    std::vector<std::string> references;
    const std::string& base = impl_->book.codeBase;
    for (const FontFaceRule& face : impl_->book.fontFaces) {
        std::string reference = face.reference;
        if (!base.empty() && reference.compare(0, base.size(), base) == 0)
            reference.erase(0, base.size());
        if (std::find(references.begin(), references.end(), reference) == references.end())
            references.push_back(reference);
    }
    return references;
}

bool Document::HasContainer() const
{
    return impl_->book.archive != nullptr;
}

std::optional<std::string> Document::OpenStream(const std::string& name) const
{
    return impl_->book.Stream(name);
}

std::optional<std::string> Document::ImageData(const Node& node) const
{
    if (node.imageReference.empty())
        return std::nullopt;
    return impl_->book.Stream(node.imageReference);
}

std::string Document::Property(const std::string& name) const
{
    if (name == "doc.file.code.base")
        return impl_->book.codeBase;
    return {};
}

} // namespace ebook
