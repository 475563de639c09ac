#include "BookSource.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <regex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ebook {

namespace {

// The obfuscations of embedded fonts; any other algorithm in encryption.xml
// means the book's content itself is encrypted.
constexpr const char* kIdpfObfuscation = "http://www.idpf.org/2008/embedding";
constexpr const char* kAdobeObfuscation = "http://ns.adobe.com/pdf/enc#RC";

// The size of markup after which the book's body is cut into a new piece.
constexpr size_t kChunkBytes = 256 * 1024;

// The XML parser keeps libxml2's own bounds (no XML_PARSE_HUGE): its check
// against entity amplification, its limit on the length of a text node and
// its nesting limit, past which an XML file is read again as HTML.
constexpr int kXmlOptions = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr int kHtmlOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

// A table whose grid (rows times columns) would pass this is laid out as
// plain blocks: the layout keeps a cell record for every slot of the grid.
constexpr uint64_t kMaxTableGridCells = 200000;
// The same for a table of more rows than this: the layout looks at every
// row above a cell for the row spans that reach it, a cost that grows with
// the square of the rows.
constexpr uint64_t kMaxTableRows = 10000;
// Kept attributes longer than this (a class or style of megabytes) are left
// out: no real book needs them, and the layout parses each in full.
constexpr size_t kMaxAttributeBytes = 64 * 1024;
// A plain-text line longer than this becomes several paragraphs, cut at a
// space where there is one: a single paragraph is laid out as a whole.
constexpr size_t kMaxTextLineBytes = 64 * 1024;
// Spans past these are taken at them, as browsers do.
constexpr long kMaxColspan = 1000;
constexpr long kMaxRowspan = 65534;

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

struct ParserContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

bool IsValidUtf8(const std::string& text);

// Entity declarations of a book's internal subset are read and dropped: a
// reference to one stays an empty reference node, so neither a chain of
// entities nor an external one ever adds text. The five predefined entities
// and character references still read as their characters.
void IgnoreEntityDeclaration(void*, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {}
xmlEntityPtr PredefinedEntityOnly(void*, const xmlChar* name)
{
    return xmlGetPredefinedEntity(name);
}
xmlEntityPtr NoParameterEntity(void*, const xmlChar*)
{
    return nullptr;
}
void IgnoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
xmlParserInputPtr NoExternalInput(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

// Notes, in the context's private pointer, that the parser met one of its
// limits: past those it keeps reading, but what follows is damaged (a text
// or an attribute too long, nesting too deep) or already cut.
void NoteLimit(void* userData, xmlErrorPtr error)
{
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    if (!context || !context->_private || !error)
        return;
    const char* message = error->message ? error->message : "";
    if (error->code == XML_ERR_NO_MEMORY || strstr(message, "Excessive depth") || strstr(message, "too long")
        || strstr(message, "huge"))
        *static_cast<bool*>(context->_private) = true;
}

XmlDocPtr ParseHtml(const std::string& data);

XmlDocPtr ParseXml(const std::string& data, bool htmlPastLimits = false)
{
    if (data.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
    if (!context || !context->sax)
        return nullptr;
    xmlSAXHandler& sax = *context->sax;
    sax.entityDecl = IgnoreEntityDeclaration;
    sax.getEntity = PredefinedEntityOnly;
    sax.getParameterEntity = NoParameterEntity;
    sax.externalSubset = IgnoreExternalSubset;
    sax.resolveEntity = NoExternalInput;
    bool pastLimits = false;
    context->_private = &pastLimits;
    sax.serror = NoteLimit;
    XmlDocPtr doc(xmlCtxtReadMemory(context.get(), data.data(), static_cast<int>(data.size()), nullptr, nullptr,
        kXmlOptions));
    context->_private = nullptr;
    // Past one of its limits (nesting, the length of a text or an attribute)
    // the parser keeps only what came before, or reads on in a wrong state;
    // the HTML parser reads such a file whole. (Other damage it recovers
    // from.)
    if (htmlPastLimits && pastLimits)
        return ParseHtml(data);
    return doc;
}

XmlDocPtr ParseHtml(const std::string& data)
{
    if (data.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    std::unique_ptr<xmlParserCtxt, ParserContextFree> context(htmlCreateMemoryParserCtxt(data.data(),
        static_cast<int>(data.size())));
    if (!context)
        return nullptr;
    htmlCtxtUseOptions(context.get(), kHtmlOptions);
    // Text that reads as UTF-8 is taken as such unless the page names its
    // own charset (the parser's default would be Latin-1).
    if (IsValidUtf8(data))
        xmlSwitchEncoding(context.get(), XML_CHAR_ENCODING_UTF8);
    // The HTML parser knows no entity declarations (only HTML's named
    // characters), so lifting its limits costs nothing against
    // amplification: the flag keeps deeply nested markup, which it would
    // otherwise cut, and a file is at most the book's size. It takes no
    // option for it; set directly, the flag works as it does for XML.
    context->options |= XML_PARSE_HUGE;
    htmlParseDocument(context.get());
    XmlDocPtr doc(context->myDoc);
    context->myDoc = nullptr;
    return doc;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

std::string Name(const xmlNode* node)
{
    return node->name ? Lower(reinterpret_cast<const char*>(node->name)) : std::string();
}

bool IsText(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

// An attribute's value as written: its text pieces, without what entity
// references would bring in.
std::string Prop(const xmlNode* node, const char* name)
{
    for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (!attr->name || Lower(reinterpret_cast<const char*>(attr->name)) != name)
            continue;
        std::string value;
        for (const xmlNode* piece = attr->children; piece; piece = piece->next)
            if (IsText(piece) && piece->content)
                value += reinterpret_cast<const char*>(piece->content);
        return value;
    }
    return {};
}

// The text of a node and all it holds, walked without recursion (the tree
// may be deep); entity references are passed over as in attributes.
std::string Content(const xmlNode* node)
{
    std::string text;
    if (IsText(node)) {
        if (node->content)
            text = reinterpret_cast<const char*>(node->content);
        return text;
    }
    const xmlNode* current = node->children;
    while (current) {
        if (IsText(current) && current->content)
            text += reinterpret_cast<const char*>(current->content);
        if (current->type == XML_ELEMENT_NODE && current->children) {
            current = current->children;
            continue;
        }
        while (current != node && !current->next)
            current = current->parent;
        if (current == node)
            break;
        current = current->next;
    }
    return text;
}

// A kept attribute as the layout gets it: a span is its leading number,
// colspan at least 1, both at most their bound; a span that is no number is
// left out (the span is then 1).
std::string KeptAttribute(const char* name, const std::string& value)
{
    const bool colspan = strcmp(name, "colspan") == 0;
    if (!colspan && strcmp(name, "rowspan") != 0)
        return value;
    size_t digits = 0;
    while (digits < value.size() && isdigit(static_cast<unsigned char>(value[digits])))
        ++digits;
    if (digits == 0)
        return {};
    const long bound = colspan ? kMaxColspan : kMaxRowspan;
    long span = 0;
    for (size_t i = 0; i < digits && span <= bound; ++i)
        span = span * 10 + (value[i] - '0');
    return std::to_string(std::clamp(span, colspan ? 1L : 0L, bound));
}

// A row span of 0 reaches from the cell's row to the end of its row group,
// and the layout is given that count: handed a span of 0 beside a cell whose
// span reaches past the table's last row, it reads outside its grid. The
// rows a row's cells reach are counted once for the row.
class GroupRows {
public:
    long From(const xmlNode* cell)
    {
        const xmlNode* row = cell->parent;
        if (!row || row->type != XML_ELEMENT_NODE || Name(row) != "tr")
            return 1;
        if (row != row_) {
            row_ = row;
            rows_ = 0;
            for (const xmlNode* next = row; next && rows_ < kMaxRowspan; next = next->next)
                rows_ += next->type == XML_ELEMENT_NODE && Name(next) == "tr" ? 1 : 0;
        }
        return rows_;
    }

private:
    const xmlNode* row_ = nullptr;
    long rows_ = 0;
};

// The attribute text of the kept attributes a node has.
std::string KeptAttributes(const xmlNode* node, std::initializer_list<const char*> names, GroupRows& groupRows)
{
    std::string attrs;
    for (const char* keep : names) {
        std::string value = KeptAttribute(keep, Prop(node, keep));
        if (value == "0" && strcmp(keep, "rowspan") == 0)
            value = std::to_string(groupRows.From(node));
        if (!value.empty() && value.size() <= kMaxAttributeBytes)
            attrs += std::string(" ") + keep + "=\"" + EscapeHtml(value) + "\"";
    }
    return attrs;
}

bool IsTablePart(const std::string& name)
{
    static const std::set<std::string> parts = {
        "table", "thead", "tbody", "tfoot", "tr", "td", "th", "caption", "col", "colgroup"};
    return parts.count(name) != 0;
}

// Whether a table's grid, its rows times its widest row's columns, and its
// rows stay within their bounds; rows are counted in the table and its row
// groups.
bool TableFitsGrid(const xmlNode* table)
{
    uint64_t rows = 0, columns = 0;
    auto countRow = [&](const xmlNode* row) {
        ++rows;
        uint64_t width = 0;
        for (const xmlNode* cell = row->children; cell; cell = cell->next)
            if (cell->type == XML_ELEMENT_NODE && (Name(cell) == "td" || Name(cell) == "th")) {
                const std::string span = KeptAttribute("colspan", Prop(cell, "colspan"));
                width += span.empty() ? 1 : std::stoul(span);
            }
        columns = std::max(columns, width);
    };
    for (const xmlNode* child = table->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = Name(child);
        if (name == "tr")
            countRow(child);
        else if (name == "thead" || name == "tbody" || name == "tfoot")
            for (const xmlNode* row = child->children; row; row = row->next)
                if (row->type == XML_ELEMENT_NODE && Name(row) == "tr")
                    countRow(row);
        if (rows * columns > kMaxTableGridCells || rows > kMaxTableRows)
            return false;
    }
    return rows * columns <= kMaxTableGridCells && rows <= kMaxTableRows;
}

const xmlNode* FindElement(const xmlNode* node, const std::string& name, int depth = 0)
{
    for (; node && depth < 64; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && Name(node) == name)
            return node;
        if (node->type == XML_ELEMENT_NODE)
            if (const xmlNode* found = FindElement(node->children, name, depth + 1))
                return found;
    }
    return nullptr;
}

std::vector<const xmlNode*> Children(const xmlNode* node, const std::string& name)
{
    std::vector<const xmlNode*> result;
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && Name(child) == name)
            result.push_back(child);
    return result;
}

bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) >> 6) != 2)
                return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252's 0x80-0x9F; the five undefined bytes keep their C1 values.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string MiB(uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// The words of the book's pieces from the first one given: runs of text
// between white space, outside tags (the pieces are written markup, whose
// text holds no bare "<").
uint64_t CountWords(const std::vector<std::string>& chunks, size_t first)
{
    uint64_t words = 0;
    for (size_t k = first; k < chunks.size(); ++k) {
        bool inTag = false, inWord = false;
        for (const char c : chunks[k]) {
            if (inTag) {
                inTag = c != '>';
                continue;
            }
            if (c == '<') {
                inTag = true;
                inWord = false;
            } else if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
                inWord = false;
            } else if (!inWord) {
                inWord = true;
                ++words;
            }
        }
    }
    return words;
}

// Adds the words of the pieces from first on to the book's count; false,
// with the book failed, once the count passes the budget.
bool WithinWordBudget(BookSource& book, size_t first, const Limits& limits, uint64_t& words, const std::string& file)
{
    words += CountWords(book.chunks, first);
    if (words <= limits.maxBookWords)
        return true;
    book.Fail("the book is too large: its text holds more than " + std::to_string(limits.maxBookWords) + " words"
        + (file.empty() ? "" : " (passed in " + file + ")"));
    book.chunks.clear();
    return false;
}

// The bytes of a regular file (links followed) of at most maxBytes. A
// device, a FIFO or a larger file is refused before any byte is read: the
// file is opened without waiting for a writer and judged by its own status.
std::optional<std::string> ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string* problem = nullptr)
{
    auto refuse = [&](const std::string& why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refuse(std::string("it cannot be opened: ") + strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return refuse("it is not a regular file");
    if (static_cast<uint64_t>(status.st_size) > maxBytes)
        return refuse("it is larger than " + MiB(maxBytes));
    std::string data;
    data.resize(static_cast<size_t>(status.st_size));
    size_t got = 0;
    // A file that grows while it is read is read up to the size it had.
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(std::string("it cannot be read: ") + strerror(errno));
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
}

// Cuts a book's HTML into pieces for the layout, between blocks: a piece
// ends once it is large at the next point where only containers (divisions,
// sections, the body) are open. Those are closed at the cut and opened again
// in the next piece, without their ids and with no page break or top spacing
// of their own, so that one huge chapter or section costs no more than many
// small ones. Each piece is wrapped in first (the first piece) or later
// (the others) and close.
class Pieces {
public:
    Pieces(std::vector<std::string>& chunks, std::string& out) : chunks_(chunks), out_(out) {}

    std::string first, later, close;

    // An element written with its children: a container is reopened after a
    // cut with its class and style; no cut falls inside any other element.
    void Open(const std::string& tag, bool container, const std::string& className, const std::string& style)
    {
        if (!container) {
            ++closedOnly_;
            return;
        }
        std::string attrs;
        if (!className.empty())
            attrs += " class=\"" + EscapeHtml(className) + "\"";
        attrs += " style=\"" + EscapeHtml(style + (style.empty() ? "" : "; ") + kReopened) + "\"";
        open_.push_back({tag, attrs});
    }
    void Close(bool container)
    {
        if (!container)
            --closedOnly_;
        else if (!open_.empty())
            open_.pop_back();
    }

    void CutWhenLarge()
    {
        if (closedOnly_ > 0 || out_.size() < kChunkBytes)
            return;
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            out_ += "</" + it->tag + ">";
        Push();
        for (const OpenContainer& container : open_)
            out_ += "<" + container.tag + container.attrs + ">";
    }

    // The last piece; an empty file still makes one, which carries the
    // file's id for links into it.
    void Finish()
    {
        if (!out_.empty() || chunks_.size() == firstChunk_)
            Push();
    }

private:
    static constexpr const char* kReopened =
        "page-break-before: auto; margin-top: 0; padding-top: 0; border-top-width: 0";

    struct OpenContainer {
        std::string tag;
        std::string attrs;
    };

    void Push()
    {
        chunks_.push_back((chunks_.size() == firstChunk_ ? first : later) + out_ + close);
        out_.clear();
    }

    std::vector<std::string>& chunks_;
    std::string& out_;
    const size_t firstChunk_ = chunks_.size();
    std::vector<OpenContainer> open_;
    int closedOnly_ = 0; // open elements that are not containers
};

bool IsContainer(const std::string& tag)
{
    static const std::set<std::string> containers = {
        "div", "section", "article", "main", "aside", "header", "footer", "nav", "blockquote", "center"};
    return containers.count(tag) != 0;
}

// Turns a parsed book file into HTML for the layout engine.
class HtmlWriter {
public:
    HtmlWriter(BookSource& book, const Limits& limits) : pieces(book.chunks, out), book_(book), limits_(limits) {}

    // Container name of the file being written, for resolving references;
    // the map turns book files into fragment ids for internal links.
    std::string fileName;
    const std::map<std::string, std::string>* fragmentIds = nullptr;

    void Head(const xmlNode* node, int depth = 0)
    {
        for (; node && depth < limits_.maxDepth; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            const std::string name = Name(node);
            if (name == "style") {
                AddSheet(Content(node), fileName);
            } else if (name == "link" && Lower(Prop(node, "rel")).find("stylesheet") != std::string::npos) {
                const auto sheetName = ResolveInContainer(fileName, Prop(node, "href"));
                if (sheetName)
                    if (const auto css = book_.Stream(*sheetName))
                        AddSheet(*css, *sheetName);
            } else if (name != "body") {
                Head(node->children, depth + 1);
            }
        }
    }

    void Element(const xmlNode* node, int depth)
    {
        const std::string name = Name(node);
        static const std::set<std::string> dropped = {"script", "style", "head", "title", "meta", "link", "svg",
            "object", "embed", "iframe", "noscript", "template"};
        if (dropped.count(name))
            return;
        if (depth >= limits_.maxDepth) {
            // Past the nesting limit only the text survives.
            out += EscapeHtml(Content(node));
            return;
        }
        std::string tag = name;
        if (tag == "image") // SVG and FictionBook spell an image this way
            tag = "img";
        // A table too large for the layout's grid, and all it holds, is laid
        // out as blocks: its text stays.
        const bool flatten = tag == "table" && !flatTables_ && !TableFitsGrid(node);
        if (IsTablePart(tag) && (flatten || flatTables_))
            tag = "div";
        std::string attrs = KeptAttributes(node,
            {"id", "class", "style", "colspan", "rowspan", "align", "valign", "start", "width", "height", "alt"},
            groupRows_);
        if (tag == "a") {
            if (Prop(node, "id").empty() && !Prop(node, "name").empty())
                attrs += " id=\"" + EscapeHtml(Prop(node, "name")) + "\"";
            const std::string href = Prop(node, "href");
            if (!href.empty())
                attrs += " href=\"" + EscapeHtml(Link(href)) + "\"";
        }
        if (tag == "img") {
            std::string src = Prop(node, "src");
            if (src.empty())
                src = Prop(node, "href");
            const auto image = Image(src);
            if (!image)
                return;
            attrs += " src=\"" + EscapeHtml(*image) + "\"";
        }
        out += "<" + tag + attrs + ">";
        if (tag != "img" && tag != "br" && tag != "hr") {
            const bool container = IsContainer(tag);
            pieces.Open(tag, container, Prop(node, "class"), Prop(node, "style"));
            flatTables_ += flatten ? 1 : 0;
            Children(node->children, depth + 1);
            flatTables_ -= flatten ? 1 : 0;
            pieces.Close(container);
            out += "</" + tag + ">";
        }
    }

    void Children(const xmlNode* node, int depth)
    {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (node->content)
                    out += EscapeHtml(reinterpret_cast<const char*>(node->content));
            } else if (node->type == XML_ELEMENT_NODE) {
                Element(node, depth);
            }
            // Entity references stay unexpanded: an XML entity is refused.
            pieces.CutWhenLarge();
        }
    }

    void AddSheet(const std::string& css, const std::string& sheetName)
    {
        book_.styleSheets.push_back(css);
        CollectFontFaces(css, sheetName, book_.fontFaces);
    }

    std::string out;
    Pieces pieces;

private:
    // An internal reference to another file of the book becomes "#id".
    std::string Link(const std::string& href) const
    {
        if (href.empty() || href[0] == '#' || href.find(':') != std::string::npos || !fragmentIds)
            return href;
        const auto target = ResolveInContainer(fileName, href);
        if (!target)
            return href;
        const auto found = fragmentIds->find(*target);
        if (found == fragmentIds->end())
            return href;
        const auto hash = href.find('#');
        return hash != std::string::npos && hash + 1 < href.size() ? href.substr(hash) : "#" + found->second;
    }

    std::optional<std::string> Image(const std::string& src) const
    {
        if (src.empty())
            return std::nullopt;
        if (src[0] == '#') // a FictionBook binary
            return book_.blobs.count(src.substr(1)) ? std::optional<std::string>(src.substr(1)) : std::nullopt;
        return ResolveInContainer(fileName, src);
    }

    BookSource& book_;
    const Limits& limits_;
    int flatTables_ = 0; // tables being laid out as blocks around the node written
    GroupRows groupRows_;
};

const xmlNode* Body(const xmlDoc* doc)
{
    const xmlNode* root = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
    const xmlNode* body = root ? FindElement(root, "body") : nullptr;
    return body ? body : root;
}

void WriteHtmlFile(HtmlWriter& writer, const xmlDoc* doc)
{
    const xmlNode* root = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
    if (!root)
        return;
    writer.Head(root);
    const xmlNode* body = Body(doc);
    if (body == root && Name(root) != "body")
        writer.Children(root->children, 1);
    else if (body)
        writer.Children(body->children, 1);
}

// A file that holds NUL bytes without a UTF-16 byte-order mark, or in which
// more than one byte in a hundred is a control character no text uses, is
// binary data rather than a plain-text book.
bool LooksBinary(const std::string& bytes)
{
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0))
        return false;
    size_t controls = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            return true;
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v' && b != 0x1B) || b == 0x7F)
            ++controls;
    }
    return controls * 100 > bytes.size();
}

void LoadText(BookSource& book, const std::string& bytes)
{
    if (LooksBinary(bytes)) {
        book.Fail("it holds binary data, not text");
        return;
    }
    const std::string text = DecodeText(bytes);
    std::string body;
    size_t start = 0;
    // The end of the line that start is in, searched for once per line.
    size_t lineEnd = std::string::npos;
    while (start <= text.size()) {
        if (lineEnd == std::string::npos || lineEnd < start) {
            lineEnd = text.find('\n', start);
            if (lineEnd == std::string::npos)
                lineEnd = text.size();
        }
        size_t end = lineEnd;
        size_t next = end + 1;
        if (end - start > kMaxTextLineBytes) {
            // The cut goes at the last space within the bound (which it
            // replaces), else at a character's start. The search for it
            // goes no further back than the piece's start: a long line
            // without spaces is cut in one pass over it.
            end = start + kMaxTextLineBytes;
            while (end > start && text[end] != ' ')
                --end;
            next = end + 1;
            if (end <= start) {
                for (end = start + kMaxTextLineBytes; end > start && (text[end] & 0xC0) == 0x80;)
                    --end;
                if (end == start)
                    end = start + kMaxTextLineBytes;
                next = end;
            }
        } else if (end > start && text[end - 1] == '\r') {
            --end;
        }
        // No white space between the paragraphs: it would only add text
        // nodes that the layout then drops.
        body += "<p>" + EscapeHtml(text.substr(start, end - start)) + "</p>";
        if (body.size() >= kChunkBytes) {
            book.chunks.push_back(std::move(body));
            body.clear();
        }
        start = next;
    }
    if (!body.empty())
        book.chunks.push_back(std::move(body));
}

void LoadHtml(BookSource& book, const std::string& bytes, bool xhtml, const Limits& limits)
{
    XmlDocPtr doc = xhtml ? ParseXml(bytes, true) : nullptr;
    if (!doc)
        doc = ParseHtml(bytes);
    if (!doc) {
        book.Fail("its markup cannot be read");
        return;
    }
    HtmlWriter writer(book, limits);
    WriteHtmlFile(writer, doc.get());
    writer.pieces.Finish();
}

// FictionBook: sections nest, titles become headings by depth, binaries are
// base64 images.
class FictionBookWriter {
public:
    FictionBookWriter(BookSource& book, const Limits& limits) : book_(book), limits_(limits) {}

    void Body(const xmlNode* body)
    {
        Pieces pieces(book_.chunks, out);
        pieces_ = &pieces;
        const bool notes = !Prop(body, "name").empty();
        pieces.first = pieces.later = notes ? "<div class=\"fb2_notes\">" : "<div class=\"fb2_body\">";
        pieces.close = "</div>";
        for (const xmlNode* node = body->children; node; node = node->next) {
            Flow(node, 1, 1, true);
            pieces.CutWhenLarge();
        }
        pieces.Finish();
        pieces_ = nullptr;
    }

    std::string out;

private:
    void Flow(const xmlNode* node, int depth, int sectionDepth, bool one = false)
    {
        for (; node; node = one ? nullptr : node->next) {
            if (node->type == XML_TEXT_NODE && node->content) {
                out += EscapeHtml(reinterpret_cast<const char*>(node->content));
                continue;
            }
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (depth >= limits_.maxDepth) {
                out += EscapeHtml(Content(node));
                continue;
            }
            Element(node, depth, sectionDepth);
            pieces_->CutWhenLarge();
        }
    }

    // A section may be cut between its parts; nothing else is.
    void Wrap(const std::string& open, const std::string& close, const xmlNode* node, int depth, int sectionDepth,
        const char* containerClass = nullptr)
    {
        out += open;
        pieces_->Open("div", containerClass != nullptr, containerClass ? containerClass : "", {});
        Flow(node->children, depth + 1, sectionDepth);
        pieces_->Close(containerClass != nullptr);
        out += close;
    }

    void Element(const xmlNode* node, int depth, int sectionDepth)
    {
        const std::string name = Name(node);
        const std::string id = Prop(node, "id");
        const std::string idAttr = id.empty() ? "" : " id=\"" + EscapeHtml(id) + "\"";
        if (name == "section") {
            Wrap("<div class=\"section\"" + idAttr + ">", "</div>", node, depth, sectionDepth + 1, "section");
        } else if (name == "title") {
            const std::string h = "h" + std::to_string(std::min(sectionDepth, 6));
            Wrap("<" + h + idAttr + ">", "</" + h + ">", node, depth, sectionDepth);
        } else if (name == "subtitle") {
            Wrap("<p class=\"subtitle\"" + idAttr + ">", "</p>", node, depth, sectionDepth);
        } else if (name == "p" || name == "v" || name == "text-author") {
            const std::string cls = name == "p" ? "" : name == "v" ? " class=\"v\"" : " class=\"epigraph_author\"";
            Wrap("<p" + cls + idAttr + ">", "</p>", node, depth, sectionDepth);
        } else if (name == "empty-line") {
            out += "<p class=\"empty-line\">&#160;</p>";
        } else if (name == "emphasis") {
            Wrap("<em>", "</em>", node, depth, sectionDepth);
        } else if (name == "strong" || name == "strikethrough" || name == "sub" || name == "sup" || name == "code") {
            Wrap("<" + name + ">", "</" + name + ">", node, depth, sectionDepth);
        } else if (name == "a") {
            const std::string href = Prop(node, "href");
            Wrap(href.empty() ? "<a>" : "<a href=\"" + EscapeHtml(href) + "\">", "</a>", node, depth, sectionDepth);
        } else if (name == "image") {
            const std::string href = Prop(node, "href");
            if (href.size() > 1 && href[0] == '#' && book_.blobs.count(href.substr(1)))
                out += "<img src=\"" + EscapeHtml(href.substr(1)) + "\"" + idAttr + ">";
        } else if (name == "epigraph" || name == "cite" || name == "poem" || name == "stanza" || name == "annotation") {
            const std::string cls = name == "cite" ? "citation" : name;
            Wrap("<div class=\"" + cls + "\"" + idAttr + ">", "</div>", node, depth, sectionDepth);
        } else if (name == "table" || name == "tr" || name == "td" || name == "th") {
            const bool flatten = name == "table" && !flatTables_ && !TableFitsGrid(node);
            const std::string tag = flatten || flatTables_ ? "div" : name;
            flatTables_ += flatten ? 1 : 0;
            Wrap("<" + tag + idAttr + KeptAttributes(node, {"colspan", "rowspan", "align"}, groupRows_) + ">",
                "</" + tag + ">", node, depth, sectionDepth);
            flatTables_ -= flatten ? 1 : 0;
        } else {
            Flow(node->children, depth + 1, sectionDepth);
        }
    }

    BookSource& book_;
    const Limits& limits_;
    int flatTables_ = 0;
    GroupRows groupRows_;
    Pieces* pieces_ = nullptr; // of the body being written
};

std::optional<std::string> DecodeBase64(const std::string& text)
{
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=')
            break;
        else if (isspace(static_cast<unsigned char>(c)))
            continue;
        else
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

void LoadFictionBook(BookSource& book, const std::string& bytes, const Limits& limits)
{
    XmlDocPtr doc = ParseXml(bytes);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || Name(root) != "fictionbook") {
        book.Fail("it is not a FictionBook file");
        return;
    }
    for (const xmlNode* binary : Children(root, "binary")) {
        // A binary whose base64 does not decode is left out; the text stays.
        const std::string id = Prop(binary, "id");
        if (const auto data = DecodeBase64(Content(binary)); data && !id.empty() && !data->empty())
            book.blobs[id] = *data;
    }
    FictionBookWriter writer(book, limits);
    for (const xmlNode* body : Children(root, "body"))
        writer.Body(body);
}

// Reads META-INF/encryption.xml: true when something is encrypted with more
// than a font obfuscation; the obfuscated entries go into algorithms, by
// container name.
bool ReadEncryption(const Archive& archive, std::map<std::string, std::string>& algorithms)
{
    const auto data = archive.Read("META-INF/encryption.xml");
    if (!data)
        return false;
    XmlDocPtr doc = ParseXml(*data);
    if (!doc)
        return false;
    bool encrypted = false;
    // Each EncryptedData names its method and the entry it applies to.
    std::function<void(const xmlNode*, int)> visit = [&](const xmlNode* node, int depth) {
        for (; node && depth < 32; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (Name(node) == "encrypteddata") {
                const xmlNode* method = FindElement(node->children, "encryptionmethod");
                const xmlNode* reference = FindElement(node->children, "cipherreference");
                const std::string algorithm = method ? Prop(method, "algorithm") : "";
                if (algorithm != kIdpfObfuscation && algorithm != kAdobeObfuscation)
                    encrypted = true;
                else if (reference)
                    if (const auto name = ResolveInContainer("", Prop(reference, "uri")))
                        algorithms[*name] = algorithm;
                continue;
            }
            if (Name(node) == "encryptionmethod") {
                const std::string algorithm = Prop(node, "algorithm");
                if (algorithm != kIdpfObfuscation && algorithm != kAdobeObfuscation)
                    encrypted = true;
            }
            visit(node->children, depth + 1);
        }
    };
    visit(xmlDocGetRootElement(doc.get()), 0);
    return encrypted;
}

// A Dublin Core identifier, also where the book left its prefix undeclared.
bool IsIdentifier(const xmlNode* node)
{
    if (node->type != XML_ELEMENT_NODE)
        return false;
    const std::string name = Name(node);
    return name == "identifier" || name == "dc:identifier";
}

// The package's unique identifier: the dc:identifier the package element
// names, else the first one.
std::string UniqueIdentifier(const xmlNode* package)
{
    const std::string id = Prop(package, "unique-identifier");
    const xmlNode* metadata = FindElement(package->children, "metadata");
    std::string first;
    for (const xmlNode* node = metadata ? metadata->children : nullptr; node; node = node->next) {
        if (!IsIdentifier(node))
            continue;
        if (!id.empty() && Prop(node, "id") == id)
            return Content(node);
        if (first.empty())
            first = Content(node);
    }
    return first;
}

// Adobe's key comes from a UUID identifier, the unique one when it is one.
std::optional<FontObfuscation> AdobeKey(const xmlNode* package)
{
    if (auto key = AdobeObfuscation(UniqueIdentifier(package)))
        return key;
    const xmlNode* metadata = FindElement(package->children, "metadata");
    for (const xmlNode* node = metadata ? metadata->children : nullptr; node; node = node->next)
        if (IsIdentifier(node))
            if (auto key = AdobeObfuscation(Content(node)))
                return key;
    return std::nullopt;
}

bool IsRegularFile(const std::string& path, std::string& problem)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        problem = std::string("it cannot be opened: ") + strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = "it is not a regular file";
        return false;
    }
    return true;
}

void LoadEpub(BookSource& book, const std::string& path, const Limits& limits)
{
    std::string problem;
    if (!IsRegularFile(path, problem)) {
        book.Fail(problem);
        return;
    }
    book.archive = Archive::Open(path, limits.maxEntryBytes);
    if (!book.archive) {
        book.Fail("it is not a zip archive");
        return;
    }
    const Archive& archive = *book.archive;
    std::map<std::string, std::string> obfuscations; // container name -> algorithm
    if (ReadEncryption(archive, obfuscations)) {
        book.result = LoadEncrypted;
        book.message = "its content is encrypted";
        return;
    }
    const auto containerXml = archive.Read("META-INF/container.xml");
    XmlDocPtr container = containerXml ? ParseXml(*containerXml) : nullptr;
    const xmlNode* rootfile = container ? FindElement(xmlDocGetRootElement(container.get()), "rootfile") : nullptr;
    const std::string opfName = rootfile ? Prop(rootfile, "full-path") : "";
    const auto opfData = opfName.empty() ? std::nullopt : archive.Read(opfName);
    XmlDocPtr opf = opfData ? ParseXml(*opfData) : nullptr;
    const xmlNode* package = opf ? xmlDocGetRootElement(opf.get()) : nullptr;
    if (!package) {
        book.Fail("it names no package document it holds");
        return;
    }
    const auto slash = opfName.rfind('/');
    book.codeBase = slash == std::string::npos ? "" : opfName.substr(0, slash + 1);
    if (!obfuscations.empty()) {
        const FontObfuscation idpf = IdpfObfuscation(UniqueIdentifier(package));
        const auto adobe = AdobeKey(package);
        for (const auto& [name, algorithm] : obfuscations) {
            if (algorithm == kIdpfObfuscation)
                book.obfuscatedFonts[name] = idpf;
            else if (adobe)
                book.obfuscatedFonts[name] = *adobe;
        }
    }

    std::map<std::string, std::string> manifest; // id -> container name
    if (const xmlNode* items = FindElement(package, "manifest"))
        for (const xmlNode* item : Children(items, "item"))
            if (const auto name = ResolveInContainer(opfName, Prop(item, "href")))
                manifest[Prop(item, "id")] = *name;
    // A file the spine names again is laid out once, where it first stands:
    // a book may not multiply one chapter's cost.
    std::vector<std::string> spine;
    std::map<std::string, std::string> fragmentIds;
    if (const xmlNode* itemrefs = FindElement(package, "spine"))
        for (const xmlNode* itemref : Children(itemrefs, "itemref")) {
            const auto found = manifest.find(Prop(itemref, "idref"));
            if (found != manifest.end()
                && fragmentIds.emplace(found->second, "_doc_fragment_" + std::to_string(spine.size())).second)
                spine.push_back(found->second);
        }

    uint64_t markupBytes = 0, words = 0;
    for (const std::string& file : spine) {
        const auto data = archive.Read(file);
        if (!data)
            continue; // a spine entry naming a missing file is passed over
        markupBytes += data->size();
        if (markupBytes > limits.maxBookBytes) {
            book.Fail("its chapters together hold more than " + MiB(limits.maxBookBytes) + " of markup");
            return;
        }
        XmlDocPtr doc = ParseXml(*data, true);
        if (!doc)
            doc = ParseHtml(*data);
        if (!doc)
            continue;
        HtmlWriter writer(book, limits);
        writer.fileName = file;
        writer.fragmentIds = &fragmentIds;
        // Every file starts a page; its later pieces go on where the one
        // before ended.
        writer.pieces.first = "<DocFragment id=\"" + fragmentIds[file] + "\">";
        writer.pieces.later = "<DocFragment style=\"page-break-before: auto\">";
        writer.pieces.close = "</DocFragment>";
        const size_t firstChunk = book.chunks.size();
        WriteHtmlFile(writer, doc.get());
        writer.pieces.Finish();
        if (!WithinWordBudget(book, firstChunk, limits, words, file))
            return;
    }
}

std::string Extension(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return Lower(path.substr(dot + 1));
}

} // namespace

void BookSource::Fail(const std::string& why)
{
    result = LoadFailed;
    message = why;
}

std::optional<std::string> BookSource::Stream(const std::string& name) const
{
    if (const auto found = blobs.find(name); found != blobs.end())
        return found->second;
    if (archive) {
        auto data = archive->Read(name);
        if (const auto found = obfuscatedFonts.find(name); data && found != obfuscatedFonts.end())
            Deobfuscate(*data, found->second);
        return data;
    }
    // Beside a loose book, only names that stay inside its folder are read.
    if (folder.empty() || !IsSafeEntryName(name))
        return std::nullopt;
    return ReadRegularFile(folder + "/" + name, maxStreamBytes);
}

std::string EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\0': break;
        default: out += c;
        }
    }
    return out;
}

std::string DecodeText(const std::string& bytes)
{
    std::string out;
    auto fromUtf16 = [&](size_t start, bool big) {
        for (size_t i = start; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            uint32_t unit = big ? (a << 8 | b) : (b << 8 | a);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                const auto c = static_cast<unsigned char>(bytes[i + 2]);
                const auto d = static_cast<unsigned char>(bytes[i + 3]);
                const uint32_t low = big ? (c << 8 | d) : (d << 8 | c);
                if (low >= 0xDC00 && low < 0xE000) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            if (unit >= 0xD800 && unit < 0xE000)
                unit = 0xFFFD;
            if (unit != 0)
                AppendUtf8(out, unit);
        }
    };
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        out = bytes.substr(3);
    } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
        fromUtf16(2, false);
        return out;
    } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
        fromUtf16(2, true);
        return out;
    } else if (IsValidUtf8(bytes)) {
        out = bytes;
    } else {
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
        }
    }
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    return out;
}

void CollectFontFaces(const std::string& css, const std::string& sheetName, std::vector<FontFaceRule>& out)
{
    static const std::regex rule(R"(@font-face\s*\{([^}]*)\})", std::regex::icase);
    static const std::regex family(R"(font-family\s*:\s*([^;]+))", std::regex::icase);
    static const std::regex url(R"(url\(\s*['"]?([^'")]+)['"]?\s*\))", std::regex::icase);
    static const std::regex weight(R"(font-weight\s*:\s*(bold|[6-9]00))", std::regex::icase);
    static const std::regex style(R"(font-style\s*:\s*(italic|oblique))", std::regex::icase);
    // Sheets past this size are not searched: a rule is a few hundred bytes
    // and the regular expressions recurse per character.
    if (css.size() > (1u << 20))
        return;
    for (std::sregex_iterator it(css.begin(), css.end(), rule), end; it != end; ++it) {
        const std::string body = (*it)[1];
        std::smatch f, u;
        if (!std::regex_search(body, f, family) || !std::regex_search(body, u, url))
            continue;
        const auto reference = ResolveInContainer(sheetName, u[1]);
        if (!reference)
            continue;
        std::string name = f[1];
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\''; }), name.end());
        while (!name.empty() && isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        FontFaceRule face;
        face.family = name;
        face.bold = std::regex_search(body, weight);
        face.italic = std::regex_search(body, style);
        face.reference = *reference;
        out.push_back(face);
    }
}

BookSource LoadBookSource(const std::string& path, const Limits& limits)
{
    BookSource book;
    const std::string ext = Extension(path);
    if (ext == "epub") {
        LoadEpub(book, path, limits);
        return book;
    }
    std::string problem;
    const auto bytes = ReadRegularFile(path, limits.maxBookBytes, &problem);
    if (!bytes) {
        book.Fail(problem);
        return book;
    }
    const auto slash = path.find_last_of('/');
    book.folder = slash == std::string::npos ? "." : path.substr(0, slash);
    book.maxStreamBytes = limits.maxEntryBytes;
    if (ext == "fb2")
        LoadFictionBook(book, *bytes, limits);
    else if (ext == "html" || ext == "htm")
        LoadHtml(book, *bytes, false, limits);
    else if (ext == "xhtml" || ext == "xht")
        LoadHtml(book, *bytes, true, limits);
    else
        LoadText(book, *bytes);
    uint64_t words = 0;
    if (book.result == LoadOk)
        WithinWordBudget(book, 0, limits, words, {});
    return book;
}

} // namespace ebook
