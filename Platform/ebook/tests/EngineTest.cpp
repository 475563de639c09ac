// The e-book engine: references inside a container, text decoding, style
// macros, and books that are damaged or hostile.
#include "Archive.h"
#include "BookSource.h"
#include "Defaults.h"
#include "Fonts.h"
#include "ebook/Engine.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives a test a folder of its own under the system's temporary directory. Books are written
// there, loaded by path as a user's file would be, and removed with the folder when the test ends,
// passed or failed.
class EngineFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs of the test program apart, and the test's name
        // keeps tests within one run apart.
        folder_ = fs::temp_directory_path()
            / ("ebook-tests-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Write(const std::string& name, const std::string& data)
    {
        const fs::path path = folder_ / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller can load the returned path. Binary mode keeps the bytes as
        // given, and a second call with the same name replaces the first file.
        std::ofstream(path, std::ios::binary) << data;
        return path.string();
    }

    // A zip of the given entries, written with minizip.
    std::string Zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string path = (folder_ / name).string();
        zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        for (const auto& [entry, data] : entries) {
            // Entry names go in exactly as given, which lets a test store a name such as
            // "../up.txt". The data is deflated at the highest level, so megabytes of one repeated
            // character make a tiny file.
            zipOpenNewFileInZip(zip, entry.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9);
            zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        return path;
    }

    // Builds a minimal EPUB: the container file, a package and the caller's files. The spine's
    // names are hrefs relative to the package in OPS/, while the names in files are full entry
    // names, so spine "a.xhtml" goes with file "OPS/a.xhtml". Nothing checks that the two agree,
    // which is what the tests of missing and repeated chapters rely on.
    std::string Epub(const std::string& name, const std::vector<std::string>& spine,
        std::vector<std::pair<std::string, std::string>> files)
    {
        std::string manifest, itemrefs;
        // Ids come from the position, not the name: a spine of a.xhtml, a.xhtml gives c0 and c1
        // with the same href, so a repeated chapter still has distinct manifest items.
        for (size_t i = 0; i < spine.size(); ++i) {
            manifest += "<item id=\"c" + std::to_string(i) + "\" href=\"" + spine[i]
                + "\" media-type=\"application/xhtml+xml\"/>";
            itemrefs += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
        }
        // The container goes in at the front and the package right behind it, so the caller's
        // files keep their order after these two.
        files.insert(files.begin(),
            {"META-INF/container.xml",
                "<container><rootfiles><rootfile full-path=\"OPS/book.opf\"/></rootfiles></container>"});
        files.insert(files.begin() + 1,
            {"OPS/book.opf",
                "<package><manifest>" + manifest + "</manifest><spine>" + itemrefs + "</spine></package>"});
        return Zip(name, files);
    }

    // Set by SetUp; tests also use it directly for paths that Write and Zip do not make, such as
    // links, FIFOs and absent files.
    fs::path folder_;
};

// Every word of the laid-out book, in document order.
void CollectText(const ebook::Node& node, std::u16string& out)
{
    // A node's own lines come before its children. Words are joined with nothing between them, so
    // a space appears in the result just where a word's text holds one: two table cells "cell" and
    // "next" read as "cellnext".
    for (const ebook::Line& line : node.lines)
        for (const ebook::Word& word : line.words)
            out += word.text;
    for (const auto& child : node.children)
        CollectText(*child, out);
}

// What a test needs to know of one laid-out book. When loading fails, result holds the engine's
// code and the other members keep their defaults, so a refused book shows no pages, no text and no
// images.
struct Laid {
    int result = -1;
    int pages = 0;
    std::string text; // ASCII of the book's words
    int images = 0;
};

// Images are laid out as words that carry ObjectFlag, so they are found by walking lines and words
// just as text is. The count is added to the caller's variable, which must start at zero.
void CountImages(const ebook::Node& node, int& count)
{
    for (const ebook::Line& line : node.lines)
        for (const ebook::Word& word : line.words)
            count += (word.flags & ebook::Word::ObjectFlag) ? 1 : 0;
    for (const auto& child : node.children)
        CountImages(*child, count);
}

// Takes a book through the engine in the order it needs: load, set the style sheet, render, then
// read pages and nodes. The 562 by 732 page is the one most tests here check widths and heights
// against.
Laid LayOut(const std::string& path)
{
    ebook::Document document;
    Laid laid;
    laid.result = document.Load(path);
    if (laid.result != ebook::LoadOk)
        return laid;
    document.SetStyleSheet("");
    document.Render(562, 732);
    laid.pages = document.PageCount();
    if (document.Root()) {
        std::u16string text;
        CollectText(*document.Root(), text);
        // Works on UTF-16 units, so a character outside ASCII becomes one '?' and a surrogate pair
        // two. Searches for plain English words are unaffected.
        for (const char16_t c : text)
            laid.text += c < 128 ? static_cast<char>(c) : '?';
        CountImages(*document.Root(), laid.images);
    }
    return laid;
}

TEST(EbookContainer, ReferencesResolveInsideTheContainerOnly)
{
    // References resolve against the folder of the file that holds them. From OPS/text/ch1.xhtml,
    // "../images/a.png" drops "text" and gives OPS/images/a.png, whereas "../../etc/passwd" from
    // OPS/ch1.xhtml climbs above the container's root and is refused. Percent escapes are decoded,
    // and a query or fragment is cut off; a reference that is nothing but a fragment names no
    // entry.
    const struct {
        const char* base;
        const char* reference;
        const char* expected; // nullptr: refused
    } cases[] = {
        {"OPS/text/ch1.xhtml", "../images/a.png", "OPS/images/a.png"},
        {"OPS/text/ch1.xhtml", "a%20b.png#frag", "OPS/text/a b.png"},
        {"ch1.xhtml", "./img/x.png?v=1", "img/x.png"},
        {"OPS/ch1.xhtml", "../../etc/passwd", nullptr},
        {"OPS/ch1.xhtml", "/etc/passwd", nullptr},
        {"OPS/ch1.xhtml", "http://example.com/a.png", nullptr},
        {"OPS/ch1.xhtml", "#only-a-fragment", nullptr},
    };
    for (const auto& c : cases) {
        // value_or turns a refusal into a visible "<refused>", so a failing case prints a
        // comparison instead of reading an empty optional.
        const auto resolved = ebook::ResolveInContainer(c.base, c.reference);
        if (c.expected) {
            EXPECT_EQ(resolved.value_or("<refused>"), c.expected) << c.reference;
        } else {
            EXPECT_FALSE(resolved) << c.reference << " gave " << resolved.value_or("");
        }
    }
    // "a/../../x" starts with a plain folder name and leaves the root only at the second "..", so
    // looking at the start of a name is not enough to refuse it.
    for (const char* unsafe : {"../x", "a/../../x", "/abs", "a\\b", ""})
        EXPECT_FALSE(ebook::IsSafeEntryName(unsafe)) << unsafe;
    EXPECT_TRUE(ebook::IsSafeEntryName("OPS/images/a.png"));
}

TEST(EbookText, PlainTextDecodesByBomElseUtf8ElseWindows1252)
{
    // Inputs with NUL bytes are built with an explicit length, since a plain literal would end at
    // the first NUL. In the surrogate case the little-endian units D83D and DE00 combine to
    // U+1F600, four bytes in UTF-8. In "caf\xE9 \x80" the E9 is not followed by a continuation
    // byte, so the text is not UTF-8 and is read as Windows-1252, where 80 is the euro sign. A NUL
    // inside text is dropped.
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"\xEF\xBB\xBFplain", "plain"},
        {std::string("\xFF\xFEh\0i\0", 6), "hi"},
        {std::string("\xFE\xFF\0h\0i", 6), "hi"},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"}, // a surrogate pair
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {std::string("a\0b", 3), "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ebook::DecodeText(c.bytes), c.utf8);
}

TEST(EbookStyle, MacrosExpandToTheEngineDeclarations)
{
    // Covers a macro alone in its rule, one that follows an ordinary declaration, and an unknown
    // name. The unknown one must vanish too, which the search for a remaining '$' checks.
    const std::string expanded =
        ebook::ExpandStyleMacros("p { $def.all } a { display:inline; $link.all } x { $nothing.all }");
    EXPECT_NE(expanded.find("p { text-align: justify"), std::string::npos) << expanded;
    EXPECT_NE(expanded.find("display:inline; text-decoration: underline"), std::string::npos) << expanded;
    EXPECT_EQ(expanded.find('$'), std::string::npos) << expanded;
    std::vector<ebook::FontFaceRule> faces;
    // The url is resolved against the style sheet's own path, not the book's root:
    // "../fonts/b.ttf" seen from OPS/css/s.css is OPS/fonts/b.ttf.
    ebook::CollectFontFaces("@font-face { font-family: \"Book Face\"; font-weight: bold; src: url('../fonts/b.ttf') }",
        "OPS/css/s.css", faces);
    // An assertion rather than an expectation, because faces[0] is read next.
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].family, "Book Face");
    EXPECT_TRUE(faces[0].bold);
    EXPECT_EQ(faces[0].reference, "OPS/fonts/b.ttf");
}

// A piece of the book is styled without the selectors that match none of
// its elements; every selector that may match one must stay, in order.
TEST(EbookStyle, APieceKeepsEverySelectorThatMayMatchItsElements)
{
    // The names must cover what a parser may make of the markup, not just the tags written: table
    // rows and bodies that are implied, a paragraph from a stray closing tag, img for image, and
    // html and body around it all. Upper-case tags are given in lower case. A missing name would
    // drop rules that do apply.
    const std::set<std::string> names = ebook::ElementNamesOf(
        "<DocFragment id=\"a\"><DIV class=\"x\"><h2>t</h2></div><table><td>c</td></table></p><image/>");
    for (const char* name : {"docfragment", "div", "h2", "table", "td", "tr", "tbody", "p", "img", "html", "body"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_FALSE(names.count("span"));
    EXPECT_FALSE(names.count("a")); // "a" in an attribute value is no element

    // Element names stand bare and classes carry a leading dot. With these, "h1, p { a: 1 }" loses
    // h1 and keeps " p { a: 1 }", leading space included, and "div > P" stays because names
    // compare without regard to case. Selectors that cannot be judged by name or class, such as
    // "*", "#id" or an escaped name, are kept.
    const std::set<std::string> held = {"p", "div", ".note"};
    const struct {
        const char* css;
        const char* kept;
    } cases[] = {
        {"h1, p { a: 1 } span { b: 2 } div > P { c: 3 }", " p { a: 1 }\ndiv > P { c: 3 }\n"},
        {".note { a: 1 } .other, p.other { b: 2 } div.note::before { c: 3 }",
            ".note { a: 1 }\ndiv.note::before { c: 3 }\n"},
        {"* { a: 1 } #id { b: 2 } [lang] { c: 3 } :first-child { d: 4 }",
            "* { a: 1 }\n#id { b: 2 }\n[lang] { c: 3 }\n:first-child { d: 4 }\n"},
        // The subject decides: an ancestor of another name or a class inside
        // parentheses does not.
        {"span p { a: 1 } p span { b: 2 } p:not(.other) { c: 3 } p + h1 { d: 4 }",
            "span p { a: 1 }\np:not(.other) { c: 3 }\n"},
        {"/* span { x: 0 } */ span { a: 1 } p { b: 2 }", "p { b: 2 }\n"},
        {"@media print { span { a: 1 } } @import url(x.css); span { b: 2 }",
            "@media print { span { a: 1 } }\n@import url(x.css);\n"},
        {"span[title=\"{\"] { a: 1 } span { b: 2 }", "span[title=\"{\"] { a: 1 }\n"},
        {"sp\\61n { a: 1 } svg|rect { b: 2 }", "sp\\61n { a: 1 }\nsvg|rect { b: 2 }\n"},
        {"span { a: 1 } p { b: 2", "span { a: 1 } p { b: 2"},         // unclosed: as it is
        {"span { a: \"x } p { b: 2 }", "span { a: \"x } p { b: 2 }"}, // unclosed string
    };
    for (const auto& c : cases)
        EXPECT_EQ(ebook::SheetForElements(c.css, held), c.kept) << c.css;

    std::set<std::string> classes;
    // The third argument collects classes that selectors ask of their subject, in lower case. From
    // "p.note span.x:not(.y)" that is .x alone: .note belongs to an ancestor and .y stands inside
    // parentheses.
    ebook::SheetForElements("h1, .Title { a: 1 } p.note span.x:not(.y) { b: 2 }", {}, &classes);
    EXPECT_EQ(classes, (std::set<std::string>{".title", ".x"}));
}
TEST_F(EngineFolder, ArchiveRefusesEscapingAndOversizedEntries)
{
    // Five thousand equal bytes deflate to far less than the 4096 given as the limit below, so
    // refusing big.bin shows that the limit applies to the inflated size and not to the size in
    // the zip.
    const std::string path =
        Zip("a.zip", {{"ok.txt", "fine"}, {"../up.txt", "escape"}, {"big.bin", std::string(5000, 'x')}});
    const auto archive = ebook::Archive::Open(path, 4096);
    ASSERT_TRUE(archive);
    // One refused entry does not spoil the archive: the ordinary entry beside it still reads.
    EXPECT_EQ(archive->Read("ok.txt").value_or(""), "fine");
    EXPECT_FALSE(archive->Read("../up.txt"));
    EXPECT_FALSE(archive->Read("big.bin")); // inflates past the limit
    EXPECT_FALSE(archive->Read("missing.txt"));
}

TEST_F(EngineFolder, HostileBooksLoadWhatTheyCanAndNoMore)
{
    const std::string page = "<html><body><p>kept words</p></body></html>";
    // Ten thousand open elements would exhaust the stack of a reader or layout that recursed once
    // per level without a bound. The words sit at the innermost level, so they also show that deep
    // content is not simply cut away.
    const std::string nested = "<html><body>" + [] {
        std::string s;
        for (int i = 0; i < 10000; ++i)
            s += "<div>";
        s += "kept words";
        for (int i = 0; i < 10000; ++i)
            s += "</div>";
        return s;
    }() + "</body></html>";
    // result is the number Load returns: 0 for a book that loads, 1 for one that cannot be read, 2
    // for encrypted content. hasPages is separate because a book may load and still have nothing
    // to show, as the empty text and the empty EPUB do.
    const struct {
        const char* name;
        std::string path;
        int result;
        bool hasPages;
        const char* text;   // expected among the words, or nullptr
        const char* absent; // must not be among the words, or nullptr
    } cases[] = {
        // Binary data is no plain-text book; a stray control character in
        // text is kept.
        {"nul bytes", Write("nul.txt", std::string(100000, '\0')), 1, false, nullptr, nullptr},
        {"random bytes",
            Write("noise.txt",
                [] {
                    std::string s;
                    // "%" binds tighter than "|", so the low bit is set on the remainder: i = 0
                    // gives 13 and i = 1 gives 252 | 1 = 253. No byte is zero, so this file has to
                    // be recognised as binary by something other than the NUL bytes of the case
                    // before it.
                    for (int i = 0; i < 4096; ++i)
                        s += static_cast<char>((i * 7919 + 13) % 256 | 1);
                    return s;
                }()),
            1, false, nullptr, nullptr},
        {"a control character in text", Write("bell.txt", std::string(200, 'a') + "\a kept words"), 0, true,
            "kept words", nullptr},
        {"empty text", Write("empty.txt", ""), 0, false, nullptr, nullptr},
        {"ten thousand nested divs", Write("nested.html", nested), 0, true, "kept words", nullptr},
        {"huge font size",
            Write("big.html", "<html><body><p style='font-size: 100000%'>big</p><p>kept words</p></body></html>"), 0,
            true, "kept words", nullptr},
        {"bad base64 binary",
            Write("b.fb2",
                "<FictionBook xmlns:l='http://www.w3.org/1999/xlink'><body><section><p>kept words<image "
                "l:href='#i'/></p></section></body><binary id='i'>***not base64***</binary></FictionBook>"),
            0, true, "kept words", nullptr},
        {"spine names a missing file", Epub("missing.epub", {"a.xhtml", "gone.xhtml"}, {{"OPS/a.xhtml", page}}), 0,
            true, "kept words", nullptr},
        {"entry escaping the container",
            Epub("up.epub", {"../../evil.xhtml", "a.xhtml"},
                {{"OPS/a.xhtml", page}, {"../evil.xhtml", "<html><body>evil</body></html>"}}),
            0, true, "kept words", "evil"},
        {"zip bomb",
            Epub("bomb.epub", {"a.xhtml", "b.xhtml"},
                {{"OPS/a.xhtml", page}, {"OPS/b.xhtml", "<p>bomb" + std::string(40u << 20, ' ') + "</p>"}}),
            0, true, "kept words", "bomb"},
        {"XML entities",
            Epub("entity.epub", {"a.xhtml"},
                {{"OPS/a.xhtml",
                    "<?xml version='1.0'?><!DOCTYPE html [<!ENTITY e 'EXPANDED'>]>"
                    "<html><body><p>kept words &e;</p></body></html>"}}),
            0, true, "kept words", "EXPANDED"},
        {"empty EPUB", Epub("empty.epub", {}, {}), 0, false, nullptr, nullptr},
        {"content encryption",
            Zip("enc.epub",
                {{"META-INF/encryption.xml",
                    "<encryption><EncryptedData><EncryptionMethod Algorithm="
                    "'http://www.w3.org/2001/04/xmlenc#aes256-cbc'/></EncryptedData></encryption>"}}),
            2, false, nullptr, nullptr},
        {"font obfuscation only",
            Epub("obf.epub", {"a.xhtml"},
                {{"META-INF/encryption.xml",
                     "<encryption><EncryptedData><EncryptionMethod Algorithm="
                     "'http://www.idpf.org/2008/embedding'/></EncryptedData></encryption>"},
                    {"OPS/a.xhtml", page}}),
            0, true, "kept words", nullptr},
        {"not a zip", Write("junk.epub", "PK\x03\x04 truncated"), 1, false, nullptr, nullptr},
        {"missing file", (folder_ / "absent.html").string(), 1, false, nullptr, nullptr},
    };
    // A case goes through the same steps whether it should load or not, since LayOut returns an
    // empty Laid on failure. Messages carry the case's name, and at most 200 characters of text,
    // as a large book would flood the log.
    for (const auto& c : cases) {
        const Laid laid = LayOut(c.path);
        EXPECT_EQ(laid.result, c.result) << c.name;
        EXPECT_EQ(laid.pages > 0, c.hasPages) << c.name << ": " << laid.pages << " pages";
        if (c.text) {
            EXPECT_NE(laid.text.find(c.text), std::string::npos) << c.name << ": " << laid.text.substr(0, 200);
        }
        // Checks that a refused chapter left no trace in a book that otherwise loads: the good
        // chapter's words are there, the other's are not.
        if (c.absent) {
            EXPECT_EQ(laid.text.find(c.absent), std::string::npos) << c.name;
        }
    }
}

TEST_F(EngineFolder, AMegabyteLineWrapsOverPages)
{
    // Adds five bytes at a time until 2^20 is reached, which takes 209716 words and gives 1048580
    // bytes. There is no line feed, so the breaks must come from the layout.
    std::string line;
    while (line.size() < (1u << 20))
        line += "word ";
    const Laid laid = LayOut(Write("line.txt", line));
    EXPECT_EQ(laid.result, 0);
    EXPECT_GT(laid.pages, 50);
    size_t words = 0;
    // The search resumes four characters on, past the word just found, so overlapping matches
    // cannot arise.
    for (size_t at = laid.text.find("word"); at != std::string::npos; at = laid.text.find("word", at + 4))
        ++words;
    // The line's length is an exact multiple of five, so the division gives the number of words
    // written. Equality means that none was lost or doubled where the text was cut or a line or
    // page ended.
    EXPECT_EQ(words, line.size() / 5);
}

TEST_F(EngineFolder, ImagesScaleToFitAPageAndOversizedOnesAreLeftOut)
{
    // PNG headers only: the engine reads sizes, not pixels.
    // (The IDAT chunk below is empty, its CRC that of its type alone.)
    auto png = [](uint32_t width, uint32_t height) {
        // The 8-byte signature, the chunk length 13 as four big-endian bytes, and the type IHDR
        // make 16 bytes. The length is passed because the literal holds NULs.
        std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        // PNG stores numbers with the highest byte first: 2000 is written as 00 00 07 D0.
        for (uint32_t v : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8)
                header += static_cast<char>((v >> shift) & 0xFF);
        // Completes the 13 bytes of IHDR: 8 bits per channel, colour type 2 (RGB), and zero for
        // compression, filter and interlace.
        header += std::string("\x08\x02\0\0\0", 5);
        // A chunk's checksum covers its type and data but not its length. The type starts at
        // offset 12, after the 8-byte signature and the 4-byte length, and 4 + 13 gives 17 bytes.
        // libpng rejects a header whose checksum is wrong, so the image would vanish for the wrong
        // reason.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data() + 12), 17);
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>((crc >> shift) & 0xFF);
        // The reader stops at the first data chunk.
        header += std::string("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
        return header;
    };
    // The first image is wider than the page but can be scaled to fit. The second claims 100000 by
    // 100000 pixels, ten thousand million in all, and must be left out, so exactly one image is
    // expected.
    Write("wide.png", png(2000, 100));
    Write("huge.png", png(100000, 100000));
    const std::string path =
        Write("img.html", "<html><body><p><img src='wide.png'/></p><p><img src='huge.png'/>text</p></body></html>");
    ebook::Document document;
    ASSERT_EQ(document.Load(path), 0);
    document.Render(562, 732);
    int count = 0;
    // A std::function rather than auto, because the lambda has to name itself to walk the
    // children.
    std::function<void(const ebook::Node&)> visit = [&](const ebook::Node& node) {
        for (const ebook::Line& line : node.lines)
            for (const ebook::Word& word : line.words)
                if (word.flags & ebook::Word::ObjectFlag) {
                    ++count;
                    EXPECT_LE(word.width, 562);
                    EXPECT_LE(word.objectHeight, 732);
                }
        for (const auto& child : node.children)
            visit(*child);
    };
    ASSERT_TRUE(document.Root());
    visit(*document.Root());
    // Without this count the size checks above would pass on a book that had lost both images.
    EXPECT_EQ(count, 1);
}

// A chain of entities that would expand to 10^9 characters ("lol" ten times
// per level), as an internal subset of the given root element.
std::string EntityChain(const std::string& root)
{
    // The lowest level is 15 characters long, and nine levels of ten references stand on top of
    // it, so &l9; fully expanded would be 15 times 10^9 characters from about a kilobyte of
    // markup.
    std::string subset = "<!ENTITY l0 \"lollollollollol\">";
    for (int level = 1; level <= 9; ++level) {
        std::string value;
        // Level 1 becomes "&l0;" ten times over, level 2 "&l1;" ten times, and so on. A parser
        // that expands on use does the work when the last level is referred to, not when it is
        // declared.
        for (int k = 0; k < 10; ++k)
            value += "&l" + std::to_string(level - 1) + ";";
        subset += "<!ENTITY l" + std::to_string(level) + " \"" + value + "\">";
    }
    // Two more entities test other things than growth: word is harmless in size and betrays any
    // expansion by its text, and secret points to an external file. SECRET in its address is a
    // placeholder that the caller replaces with a real path.
    return "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [" + subset
        + "<!ENTITY word \"EXPANDED\"><!ENTITY secret SYSTEM \"file://SECRET\">]>";
}

TEST_F(EngineFolder, NoReaderOfBookMarkupExpandsAnEntity)
{
    const std::string secret = Write("secret.txt", "SECRETWORDS");
    auto subset = [&](const std::string& root) {
        std::string dtd = EntityChain(root);
        // The first upper-case SECRET in the subset is the placeholder, since the entity's own
        // name is in lower case. The replacement path is absolute, so the address becomes a
        // well-formed file URL to a file that exists; if the engine followed it, SECRETWORDS would
        // turn up in the text.
        dtd.replace(dtd.find("SECRET"), 6, secret);
        return dtd;
    };
    const std::string xhtml = subset("html");
    // References stand where different pieces of code may read the markup: a style element, an id,
    // a class, text near the top, and text nested deeper. With the references dropped, the id
    // "a&word;b" reads as "ab" and the text as "kept words", which the checks below look for.
    const std::string page = "<html xmlns='http://www.w3.org/1999/xhtml'><head><style>&l9;</style></head><body>"
                             "<p id='a&word;b' class='&l9;'>kept &l9;words&word;&secret;</p>"
        + std::string(50, 'x') + "<div><div><p>&l9;</p></div></div></body></html>";
    const std::string plainPage = "<html><body><p>kept words</p></body></html>";
    const std::string fb2 = subset("FictionBook")
        + "<FictionBook xmlns:l='http://www.w3.org/1999/xlink'><body><section id='a&word;b'><p>kept "
          "&l9;words&secret;</p><image l:href='#i'/></section></body><binary id='i'>&l9;</binary></FictionBook>";
    const std::string container = "META-INF/container.xml";
    // The first item's href holds a reference and the second's is plain, so the package itself
    // also offers the chain to whatever reads its attributes.
    const std::string opf = "<package><manifest><item id='c' href='a&l9;.xhtml'/><item id='d' href='a.xhtml'/>"
                            "</manifest><spine><itemref idref='c'/><itemref idref='d'/></spine></package>";
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"XHTML: style, attributes, text, deep text", Write("book.xhtml", xhtml + page)},
        {"FictionBook: ids, text, binary", Write("book.fb2", fb2)},
        {"EPUB chapter", Epub("chapter.epub", {"a.xhtml"}, {{"OPS/a.xhtml", xhtml + page}})},
        {"EPUB container, package and encryption",
            Zip("package.epub",
                {{container,
                     subset("container")
                         + "<container><rootfiles><rootfile full-path='OPS/&l9;book.opf'/>"
                           "<rootfile full-path='OPS/book.opf'/></rootfiles></container>"},
                    {"META-INF/encryption.xml",
                        subset("encryption") + "<encryption><EncryptionMethod Algorithm='&l9;'/></encryption>"},
                    {"OPS/book.opf", subset("package") + opf}, {"OPS/a.xhtml", plainPage}})},
    };
    for (const auto& c : cases) {
        // The clock covers two full loads, the Document's own and the one inside LayOut, and one
        // rendering.
        const auto start = std::chrono::steady_clock::now();
        ebook::Document document;
        const int result = document.Load(c.path);
        Laid laid = LayOut(c.path);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Generous for a sanitizer build on a busy machine: the chain expanded
        // takes minutes.
        EXPECT_LT(seconds, 10.0) << c.name;
        // The three words stand for the three kinds of entity: the growing chain, the short
        // internal one and the external file.
        EXPECT_EQ(laid.text.find("lol"), std::string::npos) << c.name;
        EXPECT_EQ(laid.text.find("EXPANDED"), std::string::npos) << c.name;
        EXPECT_EQ(laid.text.find("SECRET"), std::string::npos) << c.name;
        if (std::string(c.name).rfind("EPUB container", 0) == 0) {
            // The package is found by its plain name, and the encryption
            // named by an entity is no encryption the engine knows.
            EXPECT_EQ(result, ebook::LoadEncrypted) << c.name;
            // An encrypted book has no text or ids to check, so the rest of the loop does not
            // apply to it.
            continue;
        }
        ASSERT_EQ(result, ebook::LoadOk) << c.name;
        EXPECT_NE(laid.text.find("kept words"), std::string::npos) << c.name << ": " << laid.text;
        document.Render(562, 732);
        // Proves that the reference was dropped from the id rather than the whole attribute being
        // lost. The document must be rendered before elements can be looked up here.
        EXPECT_TRUE(document.ElementById("ab")) << c.name << ": an attribute is read as written";
        EXPECT_FALSE(document.ElementById("aEXPANDEDb")) << c.name;
    }
}

TEST_F(EngineFolder, SpansAndTablesStayWithinTheLayoutsGrid)
{
    // 2000 rows of 1000 columns ask for two million grid cells from a small file, and 12000
    // single-cell rows exceed ten thousand rows with no span at all. Both are plain enough that
    // their text must survive.
    std::string wideRows, manyRows;
    for (int row = 0; row < 2000; ++row)
        wideRows += "<tr><td colspan='1000'>row" + std::to_string(row) + "</td></tr>";
    for (int row = 0; row < 12000; ++row)
        manyRows += "<tr><td>r" + std::to_string(row) + "</td></tr>";
    // Spans run from merely huge to past a 32-bit int (2147483648000), and include a negative one
    // and one that is no number. Whatever the engine makes of the span, the cell's text has to
    // stay: "cellnext" means that both cells of the row were laid out, one directly after the
    // other.
    const struct {
        const char* name;
        std::string path;
        const char* text;
    } cases[] = {
        {"colspan of ten million",
            Write("span.html",
                "<html><body><table><tr><td colspan='10000000'>cell</td><td>next</td></tr></table>"
                "<p>kept words</p></body></html>"),
            "cellnext"},
        {"spans past int",
            Write("spans.html",
                "<html><body><table><tr><td colspan='2147483648000' rowspan='99999999999'>cell</td></tr>"
                "<tr><td colspan='-5' rowspan='x'>two</td></tr></table><p>kept words</p></body></html>"),
            "celltwo"},
        {"rows of wide cells", Write("rows.html", "<html><body><table>" + wideRows + "</table></body></html>"),
            "row1999"},
        {"rows past ten thousand", Write("many.html", "<html><body><table>" + manyRows + "</table></body></html>"),
            "r11999"},
        {"FictionBook colspan",
            Write("span.fb2",
                "<FictionBook><body><section><table><tr><td colspan='10000000'>cell</td></tr></table><p>kept "
                "words</p></section></body></FictionBook>"),
            "cell"},
    };
    // The last rows' words, row1999 and r11999, are what is searched for, so a table cut short at
    // a limit would fail here even though it loads quickly.
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Laid laid = LayOut(c.path);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(laid.result, ebook::LoadOk) << c.name;
        EXPECT_LT(seconds, 10.0) << c.name;
        EXPECT_NE(laid.text.find(c.text), std::string::npos) << c.name << ": " << laid.text.substr(0, 200);
    }
}

// Every node's place and size, in document order.
void CollectBoxes(const ebook::Node& node, std::vector<std::array<int, 4>>& out)
{
    // Places are recorded as the node holds them, relative to its parent. Two lists are equal only
    // if the trees have the same number of nodes in the same order with the same boxes, which
    // makes the comparison of whole layouts a single check.
    out.push_back({node.x, node.y, node.width, node.height});
    for (const auto& child : node.children)
        CollectBoxes(*child, out);
}

// Comes back empty when the book does not load or has no root. Two failed loads would therefore
// compare equal, so a caller must check one list for content first.
std::vector<std::array<int, 4>> BoxesOf(const std::string& path)
{
    ebook::Document document;
    std::vector<std::array<int, 4>> boxes;
    if (document.Load(path) != ebook::LoadOk)
        return boxes;
    document.SetStyleSheet("");
    document.Render(562, 732);
    if (document.Root())
        CollectBoxes(*document.Root(), boxes);
    return boxes;
}

TEST_F(EngineFolder, ARowSpanOfZeroReachesTheEndOfItsRowGroup)
{
    // A span of 0 beside one past the table's last row once made the layout
    // read outside its grid. Each book lays out as the one that spells the
    // span out.
    const struct {
        // Doubles as the file's name, so its extension has to match the markup in the two strings.
        const char* name;
        const char* zero;
        // The same book with 0 replaced by the rows left in the group. That is 2 for the two-row
        // table and 1 for the one-row table. In groups.xhtml it is 2, not 3, because the third row
        // belongs to another tbody.
        const char* spelled;
    } cases[] = {
        {"group.html",
            "<html><body><table><tr><td rowspan='0'>a</td><td rowspan='2'>b</td></tr><tr><td>c</td></tr></table>"
            "<p>after</p></body></html>",
            "<html><body><table><tr><td rowspan='2'>a</td><td rowspan='2'>b</td></tr><tr><td>c</td></tr></table>"
            "<p>after</p></body></html>"},
        {"one-row.html",
            "<html><body><table><tr><td rowspan='0'>a</td><td rowspan='9'>b</td></tr></table></body></html>",
            "<html><body><table><tr><td rowspan='1'>a</td><td rowspan='9'>b</td></tr></table></body></html>"},
        {"groups.xhtml",
            "<html xmlns='http://www.w3.org/1999/xhtml'><body><table><tbody><tr><td rowspan='0'>a</td><td "
            "rowspan='5'>b</td></tr><tr><td>c</td></tr></tbody><tbody><tr><td>d</td></tr></tbody></table></body></"
            "html>",
            "<html xmlns='http://www.w3.org/1999/xhtml'><body><table><tbody><tr><td rowspan='2'>a</td><td "
            "rowspan='5'>b</td></tr><tr><td>c</td></tr></tbody><tbody><tr><td>d</td></tr></tbody></table></body></"
            "html>"},
        {"span.fb2",
            "<FictionBook><body><section><table><tr><td rowspan='0'>a</td><td rowspan='3'>b</td></tr></table>"
            "</section></body></FictionBook>",
            "<FictionBook><body><section><table><tr><td rowspan='1'>a</td><td rowspan='3'>b</td></tr></table>"
            "</section></body></FictionBook>"},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        const Laid laid = LayOut(Write(name, c.zero));
        EXPECT_EQ(laid.result, ebook::LoadOk) << name;
        EXPECT_NE(laid.text.find("ab"), std::string::npos) << name << ": " << laid.text;
        // The prefix goes in front of the name so that the extension stays, and the two variants
        // of a book land in different files.
        const auto boxes = BoxesOf(Write("zero-" + name, c.zero));
        // Guards the comparison below, which two empty lists would also pass.
        EXPECT_FALSE(boxes.empty()) << name;
        EXPECT_EQ(boxes, BoxesOf(Write("spelled-" + name, c.spelled))) << name;
    }
}

TEST_F(EngineFolder, LooseBooksReadRegularFilesOnlyAndWithinTheirBound)
{
    // A sparse file: large by its size, nothing on disk.
    const std::string big = (folder_ / "big.png").string();
    std::ofstream(big, std::ios::binary).close();
    // One GiB is well past the 128 MiB bound named in the message expected below. The file is
    // grown without writing, so the test needs no such space on file systems that support holes.
    fs::resize_file(big, 1ull << 30);
    // A read of /dev/zero has no end, and its reported size says nothing of that; the kind of file
    // has to be checked, not just its length.
    fs::create_symlink("/dev/zero", folder_ / "zero.png");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. An
    // engine that opened it in the ordinary way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder_ / "fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder_ / "fifo.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder_ / "zero.txt");
    // A link to a regular file is followed: big.txt is refused for its size, whereas the links to
    // /dev/zero are refused for their kind.
    fs::create_symlink(big, folder_ / "big.txt");
    // The same three files are named both as style sheets and as images, since the two may be read
    // by different paths. The book must still load with its text and without the pictures.
    const std::string book = Write("book.html",
        "<html><head><link rel='stylesheet' href='big.png'><link rel='stylesheet' href='zero.png'>"
        "<link rel='stylesheet' href='fifo.png'></head><body><p>kept words</p><img src='big.png'><img "
        "src='zero.png'><img src='fifo.png'></body></html>");
    const auto start = std::chrono::steady_clock::now();
    const Laid laid = LayOut(book);
    EXPECT_EQ(laid.result, ebook::LoadOk);
    EXPECT_NE(laid.text.find("kept words"), std::string::npos);
    EXPECT_EQ(laid.images, 0);
    // These files are the books themselves rather than something a book refers to, so loading
    // fails, and the message must say why in words fit for a reader.
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"fifo.txt", "it is not a regular file"},
        {"zero.txt", "it is not a regular file"},
        {"big.txt", "it is larger than 128 MiB"},
        {"absent.txt", "it cannot be opened: No such file or directory"},
        {"fifo.epub", "it is not a regular file"},
    };
    // Created after the table that names it but before the loop that loads it.
    ASSERT_EQ(::mkfifo((folder_ / "fifo.epub").c_str(), 0600), 0);
    for (const auto& c : refused) {
        ebook::Document document;
        EXPECT_EQ(document.Load((folder_ / c.name).string()), ebook::LoadFailed) << c.name;
        EXPECT_EQ(document.LoadMessage(), c.message) << c.name;
    }
    // Measured from before the first layout, so it bounds the book with bad references and the
    // refused ones together.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
}

TEST_F(EngineFolder, AnEpubLaysEachSpineFileOutOnceWithinTheBooksBudget)
{
    // The long run of letters gives the chapter some bulk; the phrase before it is what gets
    // counted.
    const std::string chapter = "<html><body><p>chapter words " + std::string(4000, 'x') + "</p></body></html>";
    // The spine names a.xhtml three times, with b.xhtml in between, so a repeat is met both right
    // after the first use and later on.
    const std::string path = Epub("repeat.epub", {"a.xhtml", "a.xhtml", "b.xhtml", "a.xhtml"},
        {{"OPS/a.xhtml", chapter}, {"OPS/b.xhtml", "<html><body><p>second</p></body></html>"}});
    const Laid laid = LayOut(path);
    ASSERT_EQ(laid.result, ebook::LoadOk);
    size_t count = 0;
    for (size_t at = laid.text.find("chapter words"); at != std::string::npos;
         at = laid.text.find("chapter words", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    EXPECT_NE(laid.text.find("second"), std::string::npos);

    ebook::Document document;
    ebook::Limits limits;
    limits.maxBookBytes = 1u << 20; // one chapter fits, two do not
    document.SetLimits(limits);
    // Spaces add bytes of markup but no words, so it is the byte budget that is tested. A chapter
    // is a little over 600000 bytes: one is below 1048576, two together are above it.
    const std::string large = "<html><body><p>" + std::string(600000, ' ') + "</p></body></html>";
    const std::string two = Epub("two.epub", {"a.xhtml", "c.xhtml"}, {{"OPS/a.xhtml", large}, {"OPS/c.xhtml", large}});
    // The repeated book is loaded first, under the same limits, to show that the bound leaves an
    // ordinary book alone. The same Document then takes a second Load, whose result and message
    // must replace the first.
    EXPECT_EQ(document.Load(path), ebook::LoadOk);
    EXPECT_EQ(document.Load(two), ebook::LoadFailed);
    EXPECT_EQ(document.LoadMessage(), "its chapters together hold more than 1 MiB of markup");
}

// A chapter dense with short words is small in bytes but costs by its
// words: the book's words have a budget, and a chapter the spine repeats is
// counted once.
TEST_F(EngineFolder, ABookPastItsWordBudgetIsRefusedAsTooLarge)
{
    std::string words;
    // Gives w0 to w399. A line feed replaces the space wherever i is a multiple of 7, so both
    // kinds of white space must end a word.
    for (int i = 0; i < 400; ++i)
        words += "w" + std::to_string(i) + (i % 7 ? " " : "\n");
    // Words in tags and attribute values are not the book's text; a tag
    // ends a word, so "bold&amp;x" counts as three.
    const std::string chapter = "<html><body><p title=\"many words in a title\">" + words
        + "</p><p><b>bold</b>&amp;<i>x</i></p></body></html>"; // 403 words
    const std::string small = "<html><body><p>two words</p></body></html>";
    // Budgets sit right at the edge. The chapter has 403 words: 403 loads it even when the spine
    // names it twenty times, and 402 refuses it. With the two words of b.xhtml in front, the sum
    // is 405, so a budget of 404 is passed in a.xhtml. For an EPUB the message names the chapter
    // where that happened; for a loose file it does not. The plain text has 400 words, hence 399
    // and 400.
    const struct {
        const char* name;
        std::string path;
        uint64_t budget;
        const char* message; // nullptr: it loads
    } cases[] = {
        {"repeated", Epub("repeated.epub", std::vector<std::string>(20, "a.xhtml"), {{"OPS/a.xhtml", chapter}}), 403,
            nullptr},
        {"one word over", Epub("over.epub", {"a.xhtml"}, {{"OPS/a.xhtml", chapter}}), 402,
            "the book is too large: its text holds more than 402 words (passed in OPS/a.xhtml)"},
        {"second file passes",
            Epub("two.epub", {"b.xhtml", "a.xhtml"}, {{"OPS/a.xhtml", chapter}, {"OPS/b.xhtml", small}}), 404,
            "the book is too large: its text holds more than 404 words (passed in OPS/a.xhtml)"},
        {"html", Write("book.html", chapter), 402, "the book is too large: its text holds more than 402 words"},
        {"text", Write("book.txt", words), 399, "the book is too large: its text holds more than 399 words"},
        {"text fits", Write("fits.txt", words), 400, nullptr},
    };
    for (const auto& c : cases) {
        ebook::Document document;
        ebook::Limits limits;
        limits.maxBookWords = c.budget;
        document.SetLimits(limits);
        const int result = document.Load(c.path);
        // When a budget should suffice, the message is printed on failure, since it tells which
        // count went over.
        if (!c.message) {
            EXPECT_EQ(result, ebook::LoadOk) << c.name << ": " << document.LoadMessage();
            continue;
        }
        EXPECT_EQ(result, ebook::LoadFailed) << c.name;
        EXPECT_EQ(document.LoadMessage(), c.message) << c.name;
    }

    // A layout of the repeated chapter holds its words once.
    const Laid laid = LayOut(cases[0].path);
    ASSERT_EQ(laid.result, ebook::LoadOk);
    // The chapter holds one "&", written as an entity, so counting that character counts the
    // copies of the chapter in the layout.
    EXPECT_EQ(std::count(laid.text.begin(), laid.text.end(), '&'), 1);
}

} // namespace

namespace {

TEST_F(EngineFolder, OneHugeContainerIsLaidOutInPiecesWithoutBreaksAtTheCuts)
{
    // Twenty thousand short paragraphs are enough to be cut into pieces. The flat book has them
    // directly in body, where a cut between siblings is simple; the nested one has them inside a
    // div and a section, which must be closed and reopened around a cut.
    std::string paragraphs;
    for (int i = 0; i < 20000; ++i)
        paragraphs += "<p>paragraph " + std::to_string(i) + " of words</p>";
    const Laid flat =
        LayOut(Epub("flat.epub", {"a.xhtml"}, {{"OPS/a.xhtml", "<html><body>" + paragraphs + "</body></html>"}}));
    const std::string nestedPath = Epub("nested.epub", {"a.xhtml"},
        {{"OPS/a.xhtml",
            "<html><body><div id='top' class='c'><section>" + paragraphs + "</section></div></body></html>"}});
    const Laid nested = LayOut(nestedPath);
    ASSERT_EQ(flat.result, ebook::LoadOk);
    ASSERT_EQ(nested.result, ebook::LoadOk);
    EXPECT_NE(nested.text.find("paragraph 19999 of words"), std::string::npos);
    EXPECT_EQ(nested.text, flat.text);
    // Each cut that forced a page break would add up to a page, and the difference would grow with
    // the number of pieces. Two pages leave room for small differences in where lines fall.
    EXPECT_NEAR(nested.pages, flat.pages, 2) << "a cut starts no page of its own";
    // Makes sure that the nested book really was cut; otherwise the comparisons above would prove
    // nothing about cuts.
    EXPECT_GT(ebook::LoadBookSource(nestedPath, ebook::Limits()).chunks.size(), 1u);
    ebook::Document document;
    ASSERT_EQ(document.Load(nestedPath), ebook::LoadOk);
    document.Render(562, 732);
    EXPECT_TRUE(document.ElementById("top"));
    // The element with this id spans the whole book, and so several pieces. A link to it must lead
    // to its start, page 0, not to a later piece.
    EXPECT_EQ(document.PageOfNode(document.ElementById("top")), 0);

    // The same text in FictionBook, with the paragraphs two sections deep, goes through that
    // format's own markup and must come out the same and in more than one piece.
    const Laid fb2 = LayOut(Write("one.fb2",
        "<FictionBook><body><section><section>" + paragraphs + "</section></section></body></FictionBook>"));
    ASSERT_EQ(fb2.result, ebook::LoadOk);
    EXPECT_EQ(fb2.text, flat.text);
    EXPECT_GT(ebook::LoadBookSource((folder_ / "one.fb2").string(), ebook::Limits()).chunks.size(), 1u);
}

} // namespace

namespace {

// The lines of the laid-out book, each as its words' text and its box.
struct LaidLine {
    // Edges are in page-wide coordinates, not relative to the node, so lines of different nodes
    // can be compared. right is the furthest edge of the line's words and stays 0 for a line
    // without words.
    std::string text;
    int top = 0, bottom = 0, right = 0;
};

// x and y are the parent's origin, and a node's place is relative to it, so the sums are passed
// down. Lines are placed inside the padding: a node at y 100 with 10 of top padding and a line at
// 20 gives a top of 130.
void CollectLines(const ebook::Node& node, int x, int y, std::vector<LaidLine>& out)
{
    x += node.x;
    y += node.y;
    const int left = node.style.paddingLeft.value, top = node.style.paddingTop.value;
    for (const ebook::Line& line : node.lines) {
        LaidLine laid;
        laid.top = y + top + line.y;
        laid.bottom = laid.top + line.height;
        for (const ebook::Word& word : line.words) {
            for (const char16_t c : word.text)
                laid.text += c < 128 ? static_cast<char>(c) : '?';
            laid.right = std::max(laid.right, x + left + line.x + word.x + word.width);
        }
        out.push_back(laid);
    }
    for (const auto& child : node.children)
        CollectLines(*child, x, y, out);
}

TEST_F(EngineFolder, WhiteSpaceCollapsesBeforeLinesBreak)
{
    const std::string sentence = "Dvips has its own configuration files: a file config.ps for sitewide defaults, and "
                                 "a file config.printer for each printer (output device).";
    // Two spaces follow the sentence and four stand before LASTWORDS; the expected text has one in
    // both places. The pre block's second line starts with two spaces that must stay, and its
    // closing line feed must not produce an empty line before "after".
    const std::string path = Write("spaces.html",
        "<html><body><p>" + sentence
            + "  Since these are site-specific, make install does not create them;    "
              "LASTWORDS here.</p><p>next</p><pre>first line\n  second line\n</pre><p>after</p></body></html>");
    ebook::Document document;
    ASSERT_EQ(document.Load(path), ebook::LoadOk);
    document.SetStyleSheet("pre { white-space: pre }");
    document.Render(562, 732);
    ASSERT_TRUE(document.Root());
    std::vector<LaidLine> lines;
    CollectLines(*document.Root(), 0, 0, lines);
    std::vector<std::string> texts;
    for (const LaidLine& line : lines) {
        texts.push_back(line.text);
        // Runs of spaces counted at full length when a line is measured, but drawn as one, would
        // put the breaks in the wrong place; a line past the page's width is one sign of that.
        EXPECT_LE(line.right, 562) << line.text;
    }
    // The paragraph's lines, joined, read as the text with its spaces
    // collapsed; the lines after it follow in order.
    const auto next = std::find(texts.begin(), texts.end(), "next");
    ASSERT_NE(next, texts.end());
    EXPECT_GE(next - texts.begin(), 2) << "the paragraph takes more than one line";
    std::string paragraph;
    // A line may or may not keep the space at which it broke. One is added just where the line
    // does not end in a space already, so the joined text compares the same either way.
    for (auto it = texts.begin(); it != next; ++it)
        paragraph += *it + (it->empty() || it->back() == ' ' ? "" : " ");
    EXPECT_EQ(paragraph,
        sentence + " Since these are site-specific, make install does not create them; LASTWORDS here. ");
    // next[1] to next[3] are read below, so four lines must remain, "next" itself included.
    ASSERT_GE(texts.end() - next, 4);
    EXPECT_EQ(next[1], "first line") << "a kept line feed ends its line and draws nothing";
    EXPECT_EQ(next[2], "  second line");
    EXPECT_EQ(next[3], "after");
    // Holds across paragraphs and the pre block as well as within them: a line may touch the one
    // above it but not overlap it.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE(lines[i].top, lines[i - 1].bottom) << texts[i - 1] << " / " << texts[i];
}

} // namespace

namespace {

TEST_F(EngineFolder, AHyphenatedLineKeepsWithinItsWidth)
{
    std::string words;
    // Long words in narrow columns force breaks inside words. None of them contains a hyphen of
    // its own, so a line that ends in one was hyphenated by the engine.
    for (int i = 0; i < 40; ++i)
        words += "internationalization responsibilities extraordinarily characteristically ";
    const std::string path = Write("hyphens.html", "<html><body><p>" + words + "</p></body></html>");
    ebook::Document document;
    ASSERT_EQ(document.Load(path), ebook::LoadOk);
    document.SetStyleSheet("p { hyphenate: auto; text-align: justify }");
    // The drawn width of a line's last word, hyphen and all, measured apart
    // from the layout in the face the engine falls back on.
    ebook::FontSet fonts;
    // Takes the same installed face but a separate FontSet, so a wrong width in the layout is not
    // compared with itself.
    ASSERT_TRUE(fonts.AddFile(ebook::InstalledFonts().Find("Liberation Serif", false, false)));
    int hyphenated = 0;
    // The one loaded document is rendered anew at four widths. Varied widths make the breaks fall
    // at different letters, including places where the hyphen itself is what no longer fits.
    for (const int width : {150, 173, 211, 262}) {
        document.Render(width, 732);
        ASSERT_TRUE(document.Root());
        std::function<void(const ebook::Node&, int)> visit = [&](const ebook::Node& node, int x) {
            x += node.x;
            for (const ebook::Line& line : node.lines) {
                const ebook::Word& last = line.words.back();
                // Skips lines that end in a whole word; their width is not what this test is
                // about.
                if (last.text.empty() || last.text.back() != u'-' || !last.font)
                    continue;
                ++hyphenated;
                std::string text;
                // Narrowing is fine here because the test's words are plain ASCII, and so is the
                // hyphen.
                for (const char16_t c : last.text)
                    text += static_cast<char>(c);
                const int drawn =
                    fonts.Width(fonts.Get("Liberation Serif", last.font->size, false, false), text.data(), text.size());
                // Adds up the node's place, its padding, the line's place and the last word's
                // place, and then the measured width with the hyphen. Leaving the hyphen out of
                // the layout's sum would show as an edge a few pixels past the width.
                EXPECT_LE(x + node.style.paddingLeft.value + line.x + last.x + drawn, width) << text;
            }
            for (const auto& child : node.children)
                visit(*child, x);
        };
        visit(*document.Root(), 0);
    }
    // If no word were hyphenated, the check above would not run at all and the test would pass
    // without testing.
    EXPECT_GT(hyphenated, 20);
}

} // namespace

namespace {

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // The high four bits come first, so the byte DA gives "da". The cast keeps bytes from 80
        // up from being taken as negative numbers.
        out += digits[(static_cast<unsigned char>(c) >> 4) & 15];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

TEST(EbookFonts, Sha1GivesTheStandardDigests)
{
    EXPECT_EQ(Hex(ebook::Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Hex(ebook::Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // These 56 bytes leave too little room in a 64-byte block for the end marker and the 8-byte
    // length, so the padding spills into a second block. The 1000-byte input below runs over many
    // blocks.
    EXPECT_EQ(Hex(ebook::Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
        "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Hex(ebook::Sha1(std::string(1000, 'a'))), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
}

// The family of the first word laid out.
std::string FirstFamily(const ebook::Node& node)
{
    // Walks in document order, a node's own lines before its children. Words without a font are
    // passed over, and an empty result means that no word with a font was found.
    for (const ebook::Line& line : node.lines)
        for (const ebook::Word& word : line.words)
            if (word.font)
                return word.font->family;
    for (const auto& child : node.children)
        if (const std::string family = FirstFamily(*child); !family.empty())
            return family;
    return {};
}

TEST_F(EngineFolder, ObfuscatedEmbeddedFontsAreUndoneAndUsed)
{
    const std::string fontPath = ebook::InstalledFonts().Find("Liberation Sans", false, false);
    ASSERT_FALSE(fontPath.empty());
    std::ifstream in(fontPath, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string font((std::istreambuf_iterator<char>(in)), {});
    const std::string identifier = "urn:uuid:0f7c3a52-9d1e-4b8a-a6c3-2e5d9b71f048";
    const std::string chapter = "<html><head><style>@font-face { font-family: 'Book Face'; src: url(f.ttf) } "
                                "body { font-family: 'Book Face' }</style></head><body><p>words</p></body></html>";
    // Makes the same book with a chosen font file and declaration. The package lists another
    // identifier first and pads the right one with white space, while the keys below come from the
    // bare identifier, so the engine has to follow unique-identifier and trim what it finds. An
    // empty algorithm leaves encryption.xml out.
    auto book = [&](const std::string& name, const std::string& algorithm, const std::string& fontBytes) {
        std::vector<std::pair<std::string, std::string>> entries = {
            {"META-INF/container.xml",
                "<container><rootfiles><rootfile full-path='OPS/book.opf'/></rootfiles></container>"},
            {"OPS/book.opf",
                "<package unique-identifier='uid'><metadata><dc:identifier id='other'>isbn 1</dc:identifier>"
                "<dc:identifier id='uid'>\n "
                    + identifier
                    + " </dc:identifier></metadata><manifest><item id='c' href='a.xhtml'/></manifest>"
                      "<spine><itemref idref='c'/></spine></package>"},
            {"OPS/a.xhtml", chapter},
            {"OPS/f.ttf", fontBytes},
        };
        if (!algorithm.empty())
            entries.push_back({"META-INF/encryption.xml",
                "<encryption><EncryptedData><EncryptionMethod Algorithm='" + algorithm
                    + "'/><CipherData><CipherReference URI='OPS/f.ttf'/></CipherData></EncryptedData></encryption>"});
        return Zip(name, entries);
    };
    std::string idpf = font;
    ebook::Deobfuscate(idpf, ebook::IdpfObfuscation(identifier));
    std::string adobe = font;
    // The Adobe key is taken from the identifier's UUID, so the result may be empty for other
    // identifiers; the one above is a UUID.
    ebook::Deobfuscate(adobe, *ebook::AdobeObfuscation(identifier));
    const struct {
        const char* name;
        std::string path;
        const char* family;
    } cases[] = {
        {"plain font", book("plain.epub", "", font), "Book Face"},
        {"IDPF", book("idpf.epub", "http://www.idpf.org/2008/embedding", idpf), "Book Face"},
        {"Adobe", book("adobe.epub", "http://ns.adobe.com/pdf/enc#RC", adobe), "Book Face"},
        // Obfuscated but not declared so: the font does not open, the text
        // falls back on the engine's face.
        {"undeclared", book("undeclared.epub", "", idpf), "Liberation Serif"},
    };
    for (const auto& c : cases) {
        ebook::Document document;
        ASSERT_EQ(document.Load(c.path), ebook::LoadOk) << c.name;
        document.Render(562, 732);
        ASSERT_TRUE(document.Root()) << c.name;
        EXPECT_EQ(FirstFamily(*document.Root()), c.family) << c.name;
        // Compares two truths: the stream must equal the original font exactly in the cases where
        // the font is used. In the undeclared case it must differ, as nothing tells the engine to
        // undo anything.
        EXPECT_EQ(document.OpenStream("OPS/f.ttf").value_or("") == font, std::string(c.family) == "Book Face")
            << c.name << ": the stream the converter embeds is the font itself";
    }
}

} // namespace

namespace {

TEST_F(EngineFolder, AWordOrLineOfAMegabyteIsLaidOutInPieces)
{
    const std::string word(1u << 20, 'x');
    // The long word comes as plain text and as HTML, and the third file is a long line with
    // spaces, where a cut can fall between words.
    for (const std::string& path : {Write("word.txt", word + "\nkept words"),
             Write("word.html", "<p>" + word + "</p><p>kept words</p>"), Write("line.txt", [] {
                 std::string line;
                 while (line.size() < (1u << 20))
                     line += "many words ";
                 return line;
             }())}) {
        const auto start = std::chrono::steady_clock::now();
        ebook::Document document;
        ASSERT_EQ(document.Load(path), ebook::LoadOk) << path;
        EXPECT_GT(ebook::LoadBookSource(path, ebook::Limits()).chunks.size(), 1u) << path;
        document.Render(562, 732);
        ASSERT_TRUE(document.Root()) << path;
        std::u16string text;
        CollectText(*document.Root(), text);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0) << path;
        // Tells the two word files from line.txt by their name. The search covers the whole path,
        // but the test's name in the folder has "Word" with a capital and does not match.
        if (path.find("word") != std::string::npos) {
            // The letter x occurs nowhere else in the book, so the count shows that no letter was
            // lost or doubled at a cut.
            EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), u'x')), word.size()) << path;
            EXPECT_NE(text.find(u"kept words"), std::u16string::npos) << path;
        } else {
            // There is one y in the 11 bytes of "many words ". The loop stops at the first length
            // of at least 2^20: 95325 rounds give 1048575 bytes, one short, so there are 95326.
            EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), u'y')), (1u << 20) / 11 + 1) << path;
        }
    }

    // A line of 32 MB without a space or a line feed is cut in one pass: a
    // search from each piece back to the text's start, or on to its end, took
    // seconds. The cutting's time grows with the line's length, not its
    // square: four times the text takes about four times as long (a search
    // from every cut took sixteen), judged against the same run on a quarter
    // of the text so that a loaded machine does not fail it.
    const auto timed = [](const std::string& path) {
        const auto start = std::chrono::steady_clock::now();
        ebook::BookSource book = ebook::LoadBookSource(path, ebook::Limits());
        return std::make_pair(std::move(book),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    // Only the time of this run is kept; it sets the machine's speed as the measure for the full
    // run.
    const double quarter = timed(Write("quarter.txt", std::string(8u << 20, 'x') + "\nlast line")).second;
    const std::string line = Write("long.txt", std::string(32u << 20, 'x') + "\nlast line");
    const auto [book, whole] = timed(line);
    // Growth in step with the length gives a factor of about 4 and growth with its square about
    // 16, so 8 lies between the two. The half second covers noise when the quarter run is very
    // short.
    EXPECT_LT(whole, 8.0 * quarter + 0.5) << "8 MB: " << quarter << " s, 32 MB: " << whole << " s";
    ASSERT_EQ(book.result, ebook::LoadOk) << book.message;
    size_t letters = 0;
    for (const std::string& chunk : book.chunks)
        letters += static_cast<size_t>(std::count(chunk.begin(), chunk.end(), 'x'));
    // Neither the last line nor the markup wrapped around the pieces may hold an x, so the letters
    // in the pieces must add up to those written: 33554432.
    EXPECT_EQ(letters, (32u << 20) + 0u);
    // The text after the giant line must begin a paragraph of its own rather than be joined to the
    // last piece of that line.
    EXPECT_NE(book.chunks.back().find("<p>last line</p>"), std::string::npos);
}

} // namespace
