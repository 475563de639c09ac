#include "BookSource.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace ebook {

namespace {

// The obfuscations of embedded fonts; any other algorithm in encryption.xml
// means the book's content itself is encrypted.
constexpr const char* kFontObfuscations[] = {
    "http://www.idpf.org/2008/embedding",
    "http://ns.adobe.com/pdf/enc#RC",
};

// HUGE lifts libxml2's nesting limit, past which it drops the rest of a
// file: the writer below cuts deep nesting itself and keeps the text.
// The size of markup after which the book's body is cut into a new piece.
constexpr size_t kChunkBytes = 256 * 1024;

constexpr int kXmlOptions =
    XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
constexpr int kHtmlOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

bool IsValidUtf8(const std::string& text);

XmlDocPtr ParseXml(const std::string& data)
{
    if (data.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    return XmlDocPtr(xmlReadMemory(data.data(), static_cast<int>(data.size()), nullptr, nullptr, kXmlOptions));
}

XmlDocPtr ParseHtml(const std::string& data)
{
    if (data.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(data.data(), static_cast<int>(data.size()));
    if (!context)
        return nullptr;
    htmlCtxtUseOptions(context, kHtmlOptions);
    // Text that reads as UTF-8 is taken as such unless the page names its
    // own charset (the parser's default would be Latin-1).
    if (IsValidUtf8(data))
        xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
    // The HTML parser takes no option for its nesting limit; the flag set
    // directly lifts it as it does for XML.
    context->options |= XML_PARSE_HUGE;
    htmlParseDocument(context);
    XmlDocPtr doc(context->myDoc);
    context->myDoc = nullptr;
    htmlFreeParserCtxt(context);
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

std::string Prop(const xmlNode* node, const char* name)
{
    for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (!attr->name || Lower(reinterpret_cast<const char*>(attr->name)) != name)
            continue;
        xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
        std::string result = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return result;
    }
    return {};
}

std::string Content(const xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string result = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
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

std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns a parsed book file into HTML for the layout engine.
class HtmlWriter {
public:
    HtmlWriter(BookSource& book, const Limits& limits) : book_(book), limits_(limits) {}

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
        std::string attrs;
        if (tag == "image") // SVG and FictionBook spell an image this way
            tag = "img";
        for (const char* keep :
            {"id", "class", "style", "colspan", "rowspan", "align", "valign", "start", "width", "height", "alt"}) {
            const std::string value = Prop(node, keep);
            if (!value.empty())
                attrs += std::string(" ") + keep + "=\"" + EscapeHtml(value) + "\"";
        }
        if (tag == "a") {
            if (Prop(node, "id").empty() && !Prop(node, "name").empty())
                attrs += " id=\"" + EscapeHtml(Prop(node, "name")) + "\"";
            const std::string href = Href(node);
            if (!href.empty())
                attrs += " href=\"" + EscapeHtml(Link(href)) + "\"";
        }
        if (tag == "img") {
            std::string src = Prop(node, "src");
            if (src.empty())
                src = Href(node);
            const auto image = Image(src);
            if (!image)
                return;
            attrs += " src=\"" + EscapeHtml(*image) + "\"";
        }
        out += "<" + tag + attrs + ">";
        if (tag != "img" && tag != "br" && tag != "hr") {
            Children(node->children, depth + 1);
            out += "</" + tag + ">";
        }
    }

    // With cut, the book's body gets a new piece after any top-level node
    // once the current one is large.
    void Children(const xmlNode* node, int depth, bool cut = false)
    {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (node->content)
                    out += EscapeHtml(reinterpret_cast<const char*>(node->content));
            } else if (node->type == XML_ELEMENT_NODE) {
                Element(node, depth);
            }
            // Entity references stay unexpanded: an XML entity is refused.
            if (cut && out.size() >= kChunkBytes) {
                book_.chunks.push_back(std::move(out));
                out.clear();
            }
        }
    }

    void AddSheet(const std::string& css, const std::string& sheetName)
    {
        book_.styleSheets.push_back(css);
        CollectFontFaces(css, sheetName, book_.fontFaces);
    }

    std::string out;

private:
    std::string Href(const xmlNode* node) const
    {
        for (const xmlAttr* attr = node->properties; attr; attr = attr->next)
            if (attr->name && Lower(reinterpret_cast<const char*>(attr->name)) == "href") {
                xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
                std::string result = value ? reinterpret_cast<const char*>(value) : "";
                xmlFree(value);
                return result;
            }
        return {};
    }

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
};

const xmlNode* Body(const xmlDoc* doc)
{
    const xmlNode* root = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
    const xmlNode* body = root ? FindElement(root, "body") : nullptr;
    return body ? body : root;
}

void WriteHtmlFile(HtmlWriter& writer, const xmlDoc* doc, bool cut)
{
    const xmlNode* root = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
    if (!root)
        return;
    writer.Head(root);
    const xmlNode* body = Body(doc);
    if (body == root && Name(root) != "body")
        writer.Children(root->children, 1, cut);
    else if (body)
        writer.Children(body->children, 1, cut);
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
        book.result = LoadFailed;
        return;
    }
    const std::string text = DecodeText(bytes);
    std::string body;
    // A line past the piece size is one piece of its own.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        body += "<p>" + EscapeHtml(line) + "</p>\n";
        if (body.size() >= kChunkBytes) {
            book.chunks.push_back(std::move(body));
            body.clear();
        }
        start = end + 1;
    }
    if (!body.empty())
        book.chunks.push_back(std::move(body));
}

void LoadHtml(BookSource& book, const std::string& bytes, bool xhtml, const Limits& limits)
{
    XmlDocPtr doc = xhtml ? ParseXml(bytes) : nullptr;
    if (!doc)
        doc = ParseHtml(bytes);
    if (!doc) {
        book.result = LoadFailed;
        return;
    }
    HtmlWriter writer(book, limits);
    WriteHtmlFile(writer, doc.get(), true);
    if (!writer.out.empty())
        book.chunks.push_back(std::move(writer.out));
}

// FictionBook: sections nest, titles become headings by depth, binaries are
// base64 images.
class FictionBookWriter {
public:
    FictionBookWriter(BookSource& book, const Limits& limits) : book_(book), limits_(limits) {}

    void Body(const xmlNode* body)
    {
        const bool notes = !Prop(body, "name").empty();
        const std::string open = notes ? "<div class=\"fb2_notes\">" : "<div class=\"fb2_body\">";
        out += open;
        for (const xmlNode* node = body->children; node; node = node->next) {
            Flow(node, 1, 1, true);
            if (out.size() >= kChunkBytes) {
                book_.chunks.push_back(std::move(out) + "</div>");
                out = open;
            }
        }
        out += "</div>";
        book_.chunks.push_back(std::move(out));
        out.clear();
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
        }
    }

    void Wrap(const std::string& open, const std::string& close, const xmlNode* node, int depth, int sectionDepth)
    {
        out += open;
        Flow(node->children, depth + 1, sectionDepth);
        out += close;
    }

    void Element(const xmlNode* node, int depth, int sectionDepth)
    {
        const std::string name = Name(node);
        const std::string id = Prop(node, "id");
        const std::string idAttr = id.empty() ? "" : " id=\"" + EscapeHtml(id) + "\"";
        if (name == "section") {
            Wrap("<div class=\"section\"" + idAttr + ">", "</div>", node, depth, sectionDepth + 1);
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
            const std::string href = LinkTarget(node);
            Wrap(href.empty() ? "<a>" : "<a href=\"" + EscapeHtml(href) + "\">", "</a>", node, depth, sectionDepth);
        } else if (name == "image") {
            const std::string href = LinkTarget(node);
            if (href.size() > 1 && href[0] == '#' && book_.blobs.count(href.substr(1)))
                out += "<img src=\"" + EscapeHtml(href.substr(1)) + "\"" + idAttr + ">";
        } else if (name == "epigraph" || name == "cite" || name == "poem" || name == "stanza" || name == "annotation") {
            const std::string cls = name == "cite" ? "citation" : name;
            Wrap("<div class=\"" + cls + "\"" + idAttr + ">", "</div>", node, depth, sectionDepth);
        } else if (name == "table" || name == "tr" || name == "td" || name == "th") {
            std::string attrs = idAttr;
            for (const char* keep : {"colspan", "rowspan", "align"}) {
                const std::string value = Prop(node, keep);
                if (!value.empty())
                    attrs += std::string(" ") + keep + "=\"" + EscapeHtml(value) + "\"";
            }
            Wrap("<" + name + attrs + ">", "</" + name + ">", node, depth, sectionDepth);
        } else {
            Flow(node->children, depth + 1, sectionDepth);
        }
    }

    static std::string LinkTarget(const xmlNode* node)
    {
        for (const xmlAttr* attr = node->properties; attr; attr = attr->next)
            if (attr->name && Lower(reinterpret_cast<const char*>(attr->name)) == "href") {
                xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
                std::string result = value ? reinterpret_cast<const char*>(value) : "";
                xmlFree(value);
                return result;
            }
        return {};
    }

    BookSource& book_;
    const Limits& limits_;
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
        book.result = LoadFailed;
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

bool HasContentEncryption(const Archive& archive)
{
    const auto data = archive.Read("META-INF/encryption.xml");
    if (!data)
        return false;
    XmlDocPtr doc = ParseXml(*data);
    if (!doc)
        return false;
    bool encrypted = false;
    std::function<void(const xmlNode*, int)> visit = [&](const xmlNode* node, int depth) {
        for (; node && depth < 32; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (Name(node) == "encryptionmethod") {
                const std::string algorithm = Prop(node, "algorithm");
                if (std::none_of(std::begin(kFontObfuscations), std::end(kFontObfuscations),
                        [&](const char* known) { return algorithm == known; }))
                    encrypted = true;
            }
            visit(node->children, depth + 1);
        }
    };
    visit(xmlDocGetRootElement(doc.get()), 0);
    return encrypted;
}

void LoadEpub(BookSource& book, const std::string& path, const Limits& limits)
{
    book.archive = Archive::Open(path, limits.maxEntryBytes);
    if (!book.archive) {
        book.result = LoadFailed;
        return;
    }
    const Archive& archive = *book.archive;
    if (HasContentEncryption(archive)) {
        book.result = LoadEncrypted;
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
        book.result = LoadFailed;
        return;
    }
    const auto slash = opfName.rfind('/');
    book.codeBase = slash == std::string::npos ? "" : opfName.substr(0, slash + 1);

    std::map<std::string, std::string> manifest; // id -> container name
    if (const xmlNode* items = FindElement(package, "manifest"))
        for (const xmlNode* item : Children(items, "item"))
            if (const auto name = ResolveInContainer(opfName, Prop(item, "href")))
                manifest[Prop(item, "id")] = *name;
    std::vector<std::string> spine;
    if (const xmlNode* itemrefs = FindElement(package, "spine"))
        for (const xmlNode* itemref : Children(itemrefs, "itemref")) {
            const auto found = manifest.find(Prop(itemref, "idref"));
            if (found != manifest.end())
                spine.push_back(found->second);
        }
    std::map<std::string, std::string> fragmentIds;
    for (size_t i = 0; i < spine.size(); ++i)
        fragmentIds.emplace(spine[i], "_doc_fragment_" + std::to_string(i));

    for (const std::string& file : spine) {
        const auto data = archive.Read(file);
        if (!data)
            continue; // a spine entry naming a missing file is passed over
        XmlDocPtr doc = ParseXml(*data);
        if (!doc)
            doc = ParseHtml(*data);
        if (!doc)
            continue;
        HtmlWriter writer(book, limits);
        writer.fileName = file;
        writer.fragmentIds = &fragmentIds;
        WriteHtmlFile(writer, doc.get(), false);
        book.chunks.push_back("<DocFragment id=\"" + fragmentIds[file] + "\">" + writer.out + "</DocFragment>");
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

std::optional<std::string> BookSource::Stream(const std::string& name) const
{
    if (const auto found = blobs.find(name); found != blobs.end())
        return found->second;
    if (archive)
        return archive->Read(name);
    // Beside a loose book, only names that stay inside its folder are read.
    if (folder.empty() || !IsSafeEntryName(name))
        return std::nullopt;
    const auto data = ReadFile(folder + "/" + name);
    if (data && data->size() > maxStreamBytes)
        return std::nullopt;
    return data;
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
    const auto bytes = ReadFile(path);
    if (!bytes || bytes->size() > limits.maxEntryBytes * 4) {
        book.result = LoadFailed;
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
    return book;
}

} // namespace ebook
