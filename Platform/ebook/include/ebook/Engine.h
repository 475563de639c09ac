// The e-book engine: loads a plain-text, HTML, XHTML, FictionBook or EPUB
// book, styles it with a user style sheet over the book's own sheets, lays it
// out at a page width and paginates it at a page height. The laid-out book is
// a render tree of element nodes (block, final, inline, list and table
// methods), where each final block holds its formatted lines of words, so
// that a caller can walk a page and draw it in its own terms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ebook {

// How a node is laid out; the numbers are fixed, callers switch on them.
enum class RenderMethod : int {
    Invisible = 0,
    Block = 1,
    Final = 2, // a block whose content is formatted lines
    Inline = 3,
    Mixed = 4,
    ListItem = 5,
    Table = 6,
    TableRowGroup = 7,
    TableHeaderGroup = 8,
    TableFooterGroup = 9,
    TableRow = 10,
    TableColumnGroup = 11,
    TableColumn = 12,
    TableCell = 13,
    TableCaption = 14,
};

// The CSS display value of a node; the numbers are fixed as well.
enum class Display : int {
    Inherit = 0,
    Inline = 1,
    Block = 2,
    ListItem = 3,
    Table = 7,
    TableRowGroup = 9,
    TableHeaderGroup = 10,
    TableFooterGroup = 11,
    TableRow = 12,
    TableColumnGroup = 13,
    TableColumn = 14,
    TableCell = 15,
    TableCaption = 16,
    None = 17,
};

// A style length. Em and ex values are in 8.8 fixed point (256 is 1em), so a
// caller turns them into units with value * font size >> 8.
struct Length {
    enum class Unit { Px, Em, Ex, Percent, Other };
    int value = 0;
    Unit unit = Unit::Px;
};

struct NodeStyle {
    Length paddingLeft;
    Length paddingRight;
    Length paddingTop;
    std::optional<uint32_t> background; // ARGB, when the node paints one
    Display display = Display::Block;
};

struct Font {
    std::string family; // the face's family name
    std::string format; // the font file's format: "TrueType", "Type 1", "CFF"
    int style = 0;      // bit 0 italic, bit 1 bold
    int size = 0;       // em size in layout units
    int baseline = 0;   // ascent: from the top of a text box to its baseline
};

struct Node;

// One word of a formatted line: text, or an object (an image) when flags has
// ObjectFlag. x is from the line's x; yShift moves the word's baseline down
// from the line's baseline (vertical-align).
struct Word {
    static constexpr int ObjectFlag = 0x80;
    int x = 0;
    int width = 0;
    int yShift = 0;
    int flags = 0;
    int objectHeight = 0; // object words
    std::u16string text;  // text words
    std::shared_ptr<const Font> font;
    int64_t colour = -1;          // ARGB of the fragment, -1 when it sets none
    const Node* source = nullptr; // the text or image node the word comes from
};

struct Line {
    int x = 0; // from the final block's content origin
    int y = 0; // from the final block's content origin
    int height = 0;
    int baseline = 0; // from the line's top
    std::vector<Word> words;
};

// An element of the laid-out book (text nodes carry no element name). The
// rectangle is the node's border box, its x and y from its parent node's.
struct Node {
    std::string name;
    std::map<std::string, std::string> attributes;
    bool isText = false;
    RenderMethod method = RenderMethod::Inline;
    NodeStyle style;
    int x = 0, y = 0, width = 0, height = 0;
    int fontSize = 0;
    const Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<Line> lines;    // final blocks only
    std::string imageReference; // image nodes: the book's name for the image

    const std::string* Attribute(const std::string& key) const;
};

// Result codes of loading.
enum LoadResult : int {
    LoadOk = 0,
    LoadFailed = 1,
    LoadEncrypted = 2, // an EPUB encrypted with more than font obfuscation
};

struct Limits {
    // Larger zip entries are not inflated: a bomb stops here.
    uint64_t maxEntryBytes = 32u << 20;
    // The book's markup is cut at this nesting depth: deeper elements give
    // their text to the element at the limit.
    int maxDepth = 100;
    // Images larger than this are left out of the book.
    uint64_t maxImagePixels = 64u << 20;
    // The markup of a whole book (a loose book's file, an EPUB's chapters
    // together) past this is refused: the layout costs memory by the byte.
    uint64_t maxBookBytes = 128u << 20;
    // A book whose text holds more words than this is refused as too large:
    // every word is laid out and kept, and markup dense with short words
    // would cost minutes and gigabytes within the byte bound. (An EPUB's
    // files are counted once each, however often its spine names them.)
    uint64_t maxBookWords = 4'000'000;
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Registers a font file for the families the book may ask for; false when
    // the file is not a font FreeType opens.
    bool RegisterFont(const std::string& path);
    // Maps a family name the book may ask for to an installed family.
    void RegisterFamily(const std::string& family, const std::string& installedFamily);

    void SetLimits(const Limits& limits);
    void SetFontSize(int size);
    void SetPageMargins(int left, int top, int right, int bottom);
    void GetPageMargins(int& left, int& top, int& right, int& bottom) const;

    int Load(const std::string& path);
    // Why the last Load did not succeed, in words ("it is not a regular
    // file"); empty after a successful one.
    const std::string& LoadMessage() const;
    // The user style sheet, over the engine's defaults and under nothing: the
    // book's own sheets override it. "$name.all" macros are replaced by the
    // declarations the engine keeps under "styles.name.".
    void SetStyleSheet(const std::string& css);
    // Lays the book out at width and paginates it at height.
    void Render(int width, int height);

    int PageCount() const;
    int PageStart(int page) const;
    int PageHeight(int page) const;
    const Node* Root() const;
    const Node* ElementById(const std::string& id) const;
    // The page holding the node's top, -1 for a node of no page.
    int PageOfNode(const Node* node) const;

    // The fonts the book's style declares (@font-face), as references into
    // the book's container.
    std::vector<std::string> EmbeddedFonts() const;
    bool HasContainer() const;
    // A stream of the book's container by its name (empty when there is none).
    std::optional<std::string> OpenStream(const std::string& name) const;
    // The bytes of an image node's image.
    std::optional<std::string> ImageData(const Node& node) const;
    std::string Property(const std::string& name) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The machine's installed fonts, as fontconfig knows them while this object
// lives.
class InstalledFonts {
public:
    InstalledFonts();
    ~InstalledFonts();
    InstalledFonts(const InstalledFonts&) = delete;
    InstalledFonts& operator=(const InstalledFonts&) = delete;

    // The path of a font file of exactly this family, in the style nearest
    // the one asked for; empty when fontconfig's best match is of another
    // family.
    std::string Find(const std::string& family, bool bold, bool italic) const;

private:
    void* config_ = nullptr;
};

} // namespace ebook
