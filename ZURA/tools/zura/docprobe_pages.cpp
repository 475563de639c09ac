// The page commands of docprobe: boxes and annots.
//   boxes FILE: every box of every page, as pdfinfo -box prints them.
//   annots FILE: one line per annotation of the page's list as the tables
//     give it, each markup annotation's popup once before it: PAGE SUBTYPE
//     X0 Y0 X1 Y1 F, pages from 1, the rectangle normalised with two
//     decimals, SUBTYPE "-" for a kind without a name.
#include "platform/IgnoreError.h"
#include "docprobe.h"

#include <ZURA/DocgraphAnnotHFT.h>

#include <atom/atom.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <iostream>

namespace docprobe {

namespace {

// A handle given back through the shared release entry when it goes.
template <class Handle>
class Held {
public:
    Held() = default;
    ~Held()
    {
        // A getter that failed and left the handle null needs no release, so a Held may go out of
        // scope whether or not it was ever filled.
        if (handle_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(handle_);
        }
    }
    // A copy would release the same handle a second time. With the copy operations deleted there
    // is no move either, which is why RunAnnots keeps its list of Held objects behind unique_ptr.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Gives a table call the place to store its new handle. Use it once per object: a second fill
    // would overwrite the first handle without releasing it.
    Handle* out() { return &handle_; }
    Handle get() const { return handle_; }

private:
    Handle handle_ = nullptr;
};

std::string AtomText(int32_t atom)
{
    const char* text = nullptr;
    // Atom -1 is the value callers start from before asking for a subtype, so an unset kind, a
    // failed lookup and a null name all come out as "-" and the output line keeps its number of
    // fields.
    if (atom == -1 || SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
        return "-";
    }
    return text;
}

} // namespace

int RunBoxes(const zura::Invocation& invocation)
{
    const std::vector<std::string>& args = invocation.arguments;
    // Declared before the page handles, so it is destroyed after them and each handle is released
    // while the document is still open.
    Document document(args[0], invocation.Password());
    HFTTable table = Docgraph();
    int32_t count = 0;
    Check(HFT_DOCGRAPH(table, PDDocGetPageCount)(document.get(), &count), "PDDocGetPageCount");
    using BoxGetter = int32_t ZURA_STDCALL(PDPage, SLRectF*);
    // The array order is the print order within a page. Each label also serves as the call's name
    // when its getter's result is checked.
    const std::pair<const char*, BoxGetter*> boxes[] = {{"MediaBox:", HFT_DOCGRAPH(table, PDPageGetMediaBox)},
        {"CropBox:", HFT_DOCGRAPH(table, PDPageGetCropBox)}, {"BleedBox:", HFT_DOCGRAPH(table, PDPageGetBleedBox)},
        {"TrimBox:", HFT_DOCGRAPH(table, PDPageGetTrimBox)}, {"ArtBox:", HFT_DOCGRAPH(table, PDPageGetArtBox)}};
    for (int32_t i = 0; i < count; ++i) {
        // Scoped to the loop body, so a page is released before the next one is fetched and a long
        // document does not pile up page handles.
        Held<PDPage> page;
        Check(HFT_DOCGRAPH(table, PDDocGetPage)(document.get(), i, page.out()), "PDDocGetPage");
        for (const auto& [label, getter] : boxes) {
            SLRectF box{};
            Check(getter(page.get(), &box), label);
            char line[128];
            // The table counts pages from 0, the output from 1. The label is padded to ten columns
            // and each number to nine, so the columns line up. An extremely large coordinate is
            // cut at the end of the buffer, not written past it.
            std::snprintf(line, sizeof line, "Page %4d %-10s%9.2f%9.2f%9.2f%9.2f", i + 1, label,
                static_cast<double>(box.left), static_cast<double>(box.bottom), static_cast<double>(box.right),
                static_cast<double>(box.top));
            std::cout << line << '\n';
        }
    }
    return 0;
}

int RunAnnots(const zura::Invocation& invocation)
{
    const std::vector<std::string>& args = invocation.arguments;
    Document document(args[0], invocation.Password());
    HFTTable table = Docgraph();
    int32_t pages = 0;
    Check(HFT_DOCGRAPH(table, PDDocGetPageCount)(document.get(), &pages), "PDDocGetPageCount");
    for (int32_t i = 0; i < pages; ++i) {
        Held<PDPage> page;
        Check(HFT_DOCGRAPH(table, PDDocGetPage)(document.get(), i, page.out()), "PDDocGetPage");
        int32_t count = 0;
        Check(HFT_DOCGRAPH(table, PDPageGetAnnotCount)(page.get(), &count), "PDPageGetAnnotCount");
        // Shared by popups and listed annotations. The page number comes from the enclosing loop,
        // so a popup is reported on the page whose annotation led to it.
        auto print = [&](PDAnnot annot) {
            int32_t subtype = -1;
            SLRectF rect{};
            uint32_t flags = 0;
            Check(HFT_DOCGRAPH(table, PDAnnotGetSubtype)(annot, &subtype), "PDAnnotGetSubtype");
            Check(HFT_DOCGRAPH(table, PDAnnotGetRect)(annot, &rect), "PDAnnotGetRect");
            Check(HFT_DOCGRAPH(table, PDAnnotGetFlags)(annot, &flags), "PDAnnotGetFlags");
            char line[256];
            // The string AtomText returns is a temporary that lives until the end of this
            // statement, so its c_str() is valid for the snprintf call but must not be kept beyond
            // it.
            std::snprintf(line, sizeof line, "%d %s %.2f %.2f %.2f %.2f %u", i + 1, AtomText(subtype).c_str(),
                static_cast<double>(rect.left), static_cast<double>(rect.bottom), static_cast<double>(rect.right),
                static_cast<double>(rect.top), flags);
            std::cout << line << '\n';
        };
        // A markup annotation's popup is listed once, before the first
        // annotation that shows it.
        std::vector<std::unique_ptr<Held<PDAnnot>>> popups;
        for (int32_t k = 0; k < count; ++k) {
            Held<PDAnnot> annot;
            Check(HFT_DOCGRAPH(table, PDPageGetAnnot)(page.get(), k, annot.out()), "PDPageGetAnnot");
            auto popup = std::make_unique<Held<PDAnnot>>();
            // The status is tested here instead of going through Check: an annotation that yields
            // no popup is an ordinary case and just skips the extra line. The null test must come
            // before the comparison, which needs a real handle.
            if (HFT_DOCGRAPH(table, PDMarkupAnnotGetPopup)(annot.get(), popup->out()) == PD_OK
                && popup->get() != nullptr && std::none_of(popups.begin(), popups.end(), [&](const auto& seen) {
                       // Sameness is asked of the table, not judged by comparing handle values. It
                       // is a linear search over the popups already shown on this page.
                       return HFT_DOCGRAPH(table, HFTHandleEqual)(seen->get(), popup->get()) != 0;
                   })) {
                print(popup->get());
                // Keeping the handle alive lets later annotations be compared with it. The move
                // comes after printing because it empties `popup`; a popup already seen is not
                // stored and is released at the end of this round.
                popups.push_back(std::move(popup));
            }
            // The list of seen popups is not consulted here: each entry of the page's own list
            // gets its line.
            print(annot.get());
        }
    }
    return 0;
}

} // namespace docprobe

// addannot FILE OUT --page N --type KIND --rect X0 Y0 X1 Y1 [--color R G B]
//   [--width W] [--points X Y ...] [--text T] [--uri U] [--author A]: a new
//   annotation made by the tables' creator of KIND (Text, Ink, Square,
//   Circle, Line, PolyLine, BlockArrow, Stamp, Highlight, Underline,
//   Squiggly, StrikeOut, Link, Redact) inserted into page N, then a save to
//   OUT. --points gives the ink stroke, the line's two end points or the
//   shape's vertices (else the rectangle's corners); a link runs the URI.
namespace docprobe {

namespace {

float ParseFloat(const std::string& text)
{
    try {
        size_t used = 0;
        const float value = std::stof(text, &used);
        // stof stops at the first character it cannot use, so "12pt" converts to 12 with 2 of 4
        // characters used and is refused. Empty text and values out of range make stof throw, and
        // end in the same usage error.
        if (used == text.size()) {
            return value;
        }
    } catch (const std::exception&) {
        platform::IgnoreError("not a number: the usage error below says so");
    }
    throw UsageError("not a number: " + text);
}

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

} // namespace

int RunAddAnnot(const zura::Invocation& invocation)
{
    const std::vector<std::string>& positional = invocation.arguments;
    const int32_t pageNumber = static_cast<int32_t>(ParseFloat(invocation.ValueOr("page", "1")));
    const std::string type = invocation.ValueOr("type", "");
    const std::string uri = invocation.ValueOr("uri", "");
    const std::vector<std::string>& corners = invocation.All("rect");
    if (type.empty() || corners.empty()) {
        throw UsageError("expected FILE OUT --page N --type KIND --rect X0 Y0 X1 Y1");
    }
    // X0 Y0 X1 Y1 as left, top, right, bottom.
    const SLRectF box{ParseFloat(corners[0]), ParseFloat(corners[3]), ParseFloat(corners[2]), ParseFloat(corners[1])};
    uint32_t color = 0xFF0000;
    if (const std::vector<std::string>& rgb = invocation.All("color"); !rgb.empty()) {
        const auto r = static_cast<uint32_t>(ParseFloat(rgb[0])), g = static_cast<uint32_t>(ParseFloat(rgb[1])),
                   b = static_cast<uint32_t>(ParseFloat(rgb[2]));
        // Packs the parts as 0xRRGGBB: 255 128 0 gives 0xFF8000. Only the low eight bits of each
        // part are kept.
        color = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    }
    const float width = ParseFloat(invocation.ValueOr("width", "1"));
    std::vector<PDPointRec> points;
    const std::vector<std::string>& coordinates = invocation.All("points");
    // Takes the numbers in pairs; a last one without a partner is dropped, so five numbers give
    // two points. Writing i + 1 on the left avoids subtracting from a size of zero.
    for (size_t i = 0; i + 1 < coordinates.size(); i += 2) {
        points.push_back(PDPointRec{ParseFloat(coordinates[i]), ParseFloat(coordinates[i + 1])});
    }
    const std::u16string text = Utf16(invocation.ValueOr("text", ""));
    const std::u16string author = Utf16(invocation.ValueOr("author", "docprobe"));
    // Must run before the records below take points.data(), since growing the vector later would
    // leave them with a stale pointer. For --rect 10 20 110 70 the corners go round the box:
    // (10,20), (110,20), (110,70), (10,70).
    if (points.empty()) {
        points = {{box.left, box.bottom}, {box.right, box.bottom}, {box.right, box.top}, {box.left, box.top}};
    }
    // Unlike the outline above, the quad goes row by row: for the same rectangle (10,70),
    // (110,70), (10,20), (110,20).
    const PDQuadRec quad{{{box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}}};
    Document document(positional[0], invocation.Password());
    HFTTable table = Docgraph();

    // Declared out here, not in the Link branch, so that the action is still held when
    // PDDocCreateAnnot reads it through link.action.
    Held<PDAction> action;
    // All the records are filled whatever the type, and one is chosen below. They borrow the
    // strings and points above, which must stay unchanged until the annotation is created.
    PDTextAnnotParamsRec note{box, {}, text.c_str(), author.c_str()};
    const PDInkPathRec stroke{points.data(), static_cast<uint32_t>(points.size())};
    // The one record without the box: for ink, --rect matters only through the corners used when
    // no points are given.
    PDInkAnnotParamsRec ink{&stroke, 1, author.c_str(), color, width, 1.0f};
    PDSquareAnnotParamsRec shape{box, color, author.c_str()};
    // Only exactly two points set the line's ends; with any other number it runs from the box's
    // left bottom to its right top.
    const PDPointRec from = points.size() == 2 ? points[0] : PDPointRec{box.left, box.bottom};
    const PDPointRec to = points.size() == 2 ? points[1] : PDPointRec{box.right, box.top};
    PDLineAnnotParamsRec line{
        box, from.x, from.y, to.x, to.y, AtomOf("None"), AtomOf("OpenArrow"), color, author.c_str()};
    PDPolyLineAnnotParamsRec polyline{box, points.data(), static_cast<uint32_t>(points.size()), color, author.c_str()};
    PDStampAnnotParamsRec stamp{box, author.c_str()};
    PDTextMarkupAnnotParamsRec markup{box, &quad, 1, color, author.c_str()};
    PDLinkAnnotParamsRec link{box, nullptr, width, 0, 0, {}, 1, color};
    PDRedactAnnotParamsRec redact{box, &quad, 1, color, 0x000000, author.c_str()};
    // The creator takes an untyped pointer, so this chain alone pairs a type name with its record.
    // A new kind needs a branch here with the record its creator expects.
    const void* params = nullptr;
    if (type == "Text") {
        params = &note;
    } else if (type == "Ink") {
        params = &ink;
    } else if (type == "Square" || type == "Circle") {
        params = &shape;
    } else if (type == "Line") {
        params = &line;
    } else if (type == "PolyLine" || type == "BlockArrow") {
        params = &polyline;
    } else if (type == "Stamp") {
        params = &stamp;
    } else if (type == "Highlight" || type == "Underline" || type == "Squiggly" || type == "StrikeOut") {
        params = &markup;
    } else if (type == "Link") {
        // Without --uri the link is created with its action left null.
        if (!uri.empty()) {
            const PDURIActionParamsRec target{uri.c_str(), static_cast<uint32_t>(uri.size())};
            Check(HFT_DOCGRAPH(table, PDDocCreateAction)(document.get(), AtomOf("URI"), action.out(), &target),
                "PDDocCreateAction");
            link.action = action.get();
        }
        params = &link;
    } else if (type == "Redact") {
        params = &redact;
    } else {
        // Thrown before anything is created or saved, so a mistyped kind leaves OUT unwritten.
        throw UsageError("unknown annotation type " + type);
    }
    Held<PDAnnot> annot;
    Check(HFT_DOCGRAPH(table, PDDocCreateAnnot)(document.get(), AtomOf(type.c_str()), params, annot.out()),
        "PDDocCreateAnnot");
    // Other kinds ignore --text. The length is in UTF-16 units, without the terminator.
    if (type == "Text" && !text.empty()) {
        Check(HFT_DOCGRAPH(table, PDAnnotSetContents)(annot.get(), text.c_str(), static_cast<uint32_t>(text.size())),
            "PDAnnotSetContents");
    }
    Held<PDPage> page;
    Check(HFT_DOCGRAPH(table, PDDocGetPage)(document.get(), pageNumber - 1, page.out()), "PDDocGetPage");
    Check(HFT_DOCGRAPH(table, PDPageInsertAnnot)(page.get(), UINT32_MAX, annot.get()), "PDPageInsertAnnot");
    // Saving has to follow the insertion, or OUT would lack the new annotation.
    SaveDocument(document.get(), positional[1]);
    return 0;
}

} // namespace docprobe
