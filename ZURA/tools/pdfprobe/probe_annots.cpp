// Page annotations as the page's annotation manager reads and writes them.
// Page numbers are 1-based.
// pdfprobe annots FILE [--password PW]: one line per annotation, pages in
//   order and each page's in /Annots order as a save writes them (a popup
//   just before its parent, elements the model keeps as they are at their
//   place): PAGE OBJNUM SUBTYPE X0 Y0 X1 Y1 F, the rectangle normalised, with
//   two decimals; OBJNUM 0 for a direct dictionary, SUBTYPE "-" for none.
//   Entries without a dictionary or a readable /Rect are not listed.
// pdfprobe addnote IN OUT --page N --at X Y --text T [--author A]
//   [--incremental]: a new note (20 x 20 at X Y, with its popup) on page N.
// pdfprobe rmannot IN OUT --page N --index K [--incremental]: page N without
//   its annotation K (0-based, in the order annots lists the page's).
// pdfprobe addannot IN OUT --page N --type KIND --rect X0 Y0 X1 Y1
//   [--color R G B] [--width W] [--points X Y ...] [--text T] [--uri U]
//   [--author A] [--repeat N] [--incremental]: a new annotation of the kind (Square,
//   Circle, Ink, Line, Polygon, PolyLine, Highlight, Underline, StrikeOut,
//   Squiggly, Redact, Stamp, Link) with its generated appearance. Colours are
//   0-255 per component; --points gives the ink stroke, the line's two end
//   points or the shape's vertices (else the rectangle gives them). With
//   --repeat, N such annotations made in one run, each moved (with its
//   points) to the next cell of a grid of rectangle-sized cells over the
//   page's media box, wrapping round when the page is full.
// pdfprobe setannot IN OUT --page N --index K --color R G B
//   [--incremental]: annotation K (as for rmannot) in the new colour, its
//   appearance drawn again.
#include "platform/IgnoreError.h"
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "annots/Annotation.h"
#include "annots/AnnotationsManager.h"
#include "annots/BorderStyle.h"
#include "annots/InkAnnotation.h"
#include "annots/LineAnnotation.h"
#include "annots/LinkAnnotation.h"
#include "annots/PolyLineAnnotation.h"
#include "annots/RedactAnnotation.h"
#include "annots/SquareAnnotation.h"
#include "annots/StampAnnotation.h"
#include "annots/TextAnnotation.h"
#include "annots/TextMarkupAnnotation.h"
#include "base/CoreStrings.h"
#include "cos/PDFObject.h"
#include "document/FileInfo.h"
#include "navigation/PDFDate.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>

namespace pdfprobe {

namespace {

// Lists and edits the annotations of a PDF's pages through each page's AnnotationsManager. The
// editing commands run alike: options are read and checked into EditArguments, the document is
// opened, the page's manager is changed, and SaveAnnotatedDocument writes the result, so an error
// thrown before that step leaves no output written. ListPage decides which entries count and in
// what order; the listing, the removal and the recolouring all go through it, which is why an
// index read from the listing finds the same entry in an edit. New annotations are put into the
// manager's markup or link list, and the matching change event is fired before the save.
struct AnnotationLine {
    uint32_t number = 0;
    std::string subtype = "-";
    Math::Rectangle rect;
    int64_t flags = 0;
};

// Names only the kinds listed here; any other gives "-". ModelLine uses the result as a fallback
// and prefers the name in the stored dictionary, so a kind absent here still gets its name once it
// has such a dictionary.
const char* ModelSubtypeName(int32_t subtype)
{
    switch (subtype) {
    case Core::kAnnotText: return "Text";
    case Core::kAnnotPopup: return "Popup";
    case Core::kAnnotCaret: return "Caret";
    case Core::kAnnotTrapNet: return "TrapNet";
    default: return "-";
    }
}

// The line of a kept element: null when it has no dictionary with a
// readable /Rect.
std::optional<AnnotationLine> KeptLine(const Core::PDFObject& kept, Core::PDFFile& file)
{
    AnnotationLine line;
    // The const is dropped for the lookups below; this function writes nothing through the
    // pointer.
    auto* element = const_cast<Core::PDFObject*>(&kept);
    // The number has to be taken from the reference itself, before it is resolved: the dictionary
    // it leads to is examined without it. An element that is no reference keeps number 0.
    if (auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(element))
        line.number = reference->GetNumber();
    auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(Core::ResolveObject(element, &file));
    if (!dictionary)
        return std::nullopt;
    // The rectangle, like the subtype and the flags below, may be stored as a reference, so each
    // value is resolved before its type is tested.
    auto* rect = Core::PDFObjectCast<Core::PDFObjectArray>(Core::ResolveObject(dictionary->Get("Rect"), &file));
    if (!rect)
        return std::nullopt;
    std::vector<float> numbers;
    // The catch turns a read that throws into an entry that is left out, so one bad rectangle does
    // not end the listing of the whole file.
    try {
        numbers = rect->GetNumbers(&file, 4);
    } catch (const std::exception&) {
        platform::IgnoreError("an annotation whose /Rect cannot be read is not listed");
        return std::nullopt;
    }
    // The four elements are indexed below, so any other count has to leave here.
    if (numbers.size() != 4)
        return std::nullopt;
    // The corners are taken in the order they are stored; PrintLine puts them in order.
    line.rect = Math::Rectangle(numbers[0], numbers[1], numbers[2], numbers[3]);
    // A missing subtype, or one that is not a name, does not drop the entry: the line keeps its
    // "-". In the same way flags that are missing or not an integer stay 0.
    if (auto* subtype =
            Core::PDFObjectCast<Core::PDFObjectName>(Core::ResolveObject(dictionary->Get("Subtype"), &file)))
        line.subtype = subtype->GetValue();
    if (auto* flags = Core::PDFObjectCast<Core::PDFObjectInt>(Core::ResolveObject(dictionary->Get("F"), &file)))
        line.flags = flags->GetIntValue();
    return line;
}

// The counterpart of KeptLine for an annotation that exists only as a model object. It has no way
// to fail, so such an annotation is always listed; one without a reference gets number 0.
AnnotationLine ModelLine(const Core::Annotation& annotation)
{
    AnnotationLine line;
    if (const Core::PDFObjectReference* reference = annotation.GetReference())
        line.number = reference->GetNumber();
    line.subtype = ModelSubtypeName(annotation.GetSubtype());
    // The name in the stored dictionary replaces the one derived from the model's subtype, so the
    // listing shows what the file says where the two differ.
    if (const Core::PDFObjectDictionary* stored = annotation.GetStoredDictionary()) {
        if (auto* subtype = Core::PDFObjectCast<Core::PDFObjectName>(stored->Get("Subtype")))
            line.subtype = subtype->GetValue();
    }
    line.rect = annotation.GetRect();
    line.flags = annotation.GetFlags();
    return line;
}

// One listed annotation of a page: the model object, the kept element, or
// both (a plain annotation read from a kept element).
struct ListedAnnotation {
    // At least one of the two pointers is set in an entry made by ListPage, so code that finds
    // kept null may use annotation without a test. The shared pointer keeps the object alive even
    // after the manager has removed it.
    std::shared_ptr<Core::Annotation> annotation;
    // Not owned here. When it is set it takes precedence: the line is read from it, and the edits
    // treat the entry as a kept one even if annotation is set too.
    const Core::PDFObject* kept = nullptr;
};

// Walks the page's entries in array order and returns those that have a line. When lines is given
// it grows in step with the result, so line K describes entry K; the editing commands pass null
// because they need only the entries.
std::vector<ListedAnnotation> ListPage(Core::AnnotationsManager& annotations, Core::PDFFile& file,
    std::vector<AnnotationLine>* lines)
{
    std::vector<ListedAnnotation> listed;
    annotations.ForEachInArrayOrder([&](const std::shared_ptr<Core::Annotation>& annotation,
                                        const Core::PDFObject* kept) {
        std::optional<AnnotationLine> line;
        if (kept)
            line = KeptLine(*kept, file);
        else if (annotation)
            line = ModelLine(*annotation);
        // Entries without a line are skipped before they are counted. If the second of three
        // entries has no readable rectangle, the third gets index 1, both in the listing and in
        // the edits.
        if (!line)
            return;
        listed.push_back({annotation, kept});
        if (lines)
            lines->push_back(*line);
    });
    return listed;
}

void PrintLine(int32_t page, const AnnotationLine& line)
{
    // Orders the corners whichever way round they were stored: a rectangle of 200 100 50 40 prints
    // as 50.00 40.00 200.00 100.00.
    const float x0 = std::min(line.rect.x1, line.rect.x2), x1 = std::max(line.rect.x1, line.rect.x2);
    const float y0 = std::min(line.rect.y1, line.rect.y2), y1 = std::max(line.rect.y1, line.rect.y2);
    char text[256];
    std::snprintf(text, sizeof text, "%d %u %s %.2f %.2f %.2f %.2f %lld", page, line.number, line.subtype.c_str(),
        static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1),
        static_cast<long long>(line.flags));
    std::cout << text << '\n';
}

// The options of all the editing commands in one structure. An optional member is one whose
// absence matters: each command tests those it needs and reports its usage when one is missing, or
// a default is chosen where the value is used.
struct EditArguments {
    std::string in;
    std::string out;
    std::optional<std::string> password;
    bool incremental = false;
    // 0 stands for an option that was not given, since given values below 1 are refused.
    int32_t page = 0;
    // Also tells whether a position was given at all; y has no meaning while this is empty.
    std::optional<float> x;
    float y = 0;
    // Empty text and no text differ: a note accepts an empty text but not a missing one, and a
    // stamp takes its default wording only when the option is missing.
    std::optional<std::u16string> text;
    std::u16string author;
    std::optional<int64_t> index;
    std::string type;
    std::optional<Math::Rectangle> rect;
    // Packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    std::optional<uint32_t> color;
    std::optional<float> width;
    std::vector<Math::Point> points;
    std::string uri;
    int64_t repeat = 1;
};

// Converts the whole text or throws. Checking the end pointer as well as the error refuses
// trailing characters, so "12x" is not read as 12; from_chars also takes no leading space or plus
// sign, and reports a value too large for the type.
template <class Number>
Number ParseAnnotationNumber(const std::string& option, const std::string& text)
{
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError(option + " takes a number, not " + text);
    return value;
}

float ParseCoordinate(const std::string& option, const std::string& text)
{
    const float value = ParseAnnotationNumber<float>(option, text);
    // Written as a negated range test so that "nan", which from_chars accepts for a float, is
    // refused as well: every comparison with it is false. Infinities fall outside the range.
    if (!(value > -1e6f && value < 1e6f))
        throw UsageError(option + " takes coordinates within 1e6");
    return value;
}

// The values of the options an annotation verb takes, checked.
EditArguments ReadEditArguments(const zura::Invocation& args, const char* usage)
{
    // Each option is checked whether or not the running command uses it, and before the file names
    // and the page are. A bad value is therefore reported by its own message even when the command
    // line is also incomplete.
    EditArguments parsed;
    parsed.password = args.Password();
    parsed.incremental = args.Has("incremental");
    if (const std::optional<std::string> page = args.Value("page")) {
        parsed.page = ParseAnnotationNumber<int32_t>("--page", *page);
        if (parsed.page < 1)
            throw UsageError("--page takes a page number from 1");
    }
    if (const std::vector<std::string>& at = args.All("at"); !at.empty()) {
        const float x = ParseAnnotationNumber<float>("--at", at[0]);
        parsed.y = ParseAnnotationNumber<float>("--at", at[1]);
        // The same bounds as in ParseCoordinate, again negated so that a value that is not a
        // number fails.
        if (!(x > -1e6f && x < 1e6f) || !(parsed.y > -1e6f && parsed.y < 1e6f))
            throw UsageError("--at takes coordinates within 1e6");
        // Set only after both values have passed, so a filled x means that y is valid too.
        parsed.x = x;
    }
    if (const std::optional<std::string> text = args.Value("text"))
        parsed.text = Core::Utf8ToWString(*text);
    parsed.author = Core::Utf8ToWString(args.ValueOr("author", ""));
    parsed.type = args.ValueOr("type", "");
    if (const std::vector<std::string>& corners = args.All("rect"); !corners.empty()) {
        float v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = ParseCoordinate("--rect", corners[k]);
        // The corners may be given in any order. From here on x1 <= x2 and y1 <= y2 hold, and
        // MovedToCell relies on this when it takes the differences as width and height.
        parsed.rect =
            Math::Rectangle(std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3]));
    }
    if (const std::vector<std::string>& components = args.All("color"); !components.empty()) {
        uint32_t rgb = 0;
        for (const std::string& text : components) {
            const int32_t component = ParseAnnotationNumber<int32_t>("--color", text);
            if (component < 0 || component > 255)
                throw UsageError("--color takes three components from 0 to 255");
            // Each component pushes the earlier ones up by eight bits: 255 128 0 becomes 0xFF,
            // then 0xFF80, then 0xFF8000.
            rgb = (rgb << 8) | static_cast<uint32_t>(component);
        }
        parsed.color = rgb;
    }
    if (const std::optional<std::string> text = args.Value("width")) {
        const float width = ParseAnnotationNumber<float>("--width", *text);
        // Zero is allowed; the negated form refuses a value that is not a number.
        if (!(width >= 0 && width <= 1000))
            throw UsageError("--width takes a number from 0 to 1000");
        parsed.width = width;
    }
    const std::vector<std::string>& points = args.All("points");
    // Takes the numbers in pairs; the bound on k + 1 keeps the second read of a pair inside the
    // list.
    for (size_t k = 0; k + 1 < points.size(); k += 2)
        parsed.points.push_back(Math::Point(ParseCoordinate("--points", points[k]),
            ParseCoordinate("--points", points[k + 1])));
    parsed.uri = args.ValueOr("uri", "");
    if (const std::optional<std::string> text = args.Value("repeat")) {
        parsed.repeat = ParseAnnotationNumber<int64_t>("--repeat", *text);
        if (parsed.repeat < 1 || parsed.repeat > 1000000)
            throw UsageError("--repeat takes a number from 1 to 1000000");
    }
    if (const std::optional<std::string> text = args.Value("index")) {
        parsed.index = ParseAnnotationNumber<int64_t>("--index", *text);
        if (*parsed.index < 0)
            throw UsageError("--index takes a number from 0");
    }
    // Tested last, and for all commands alike: exactly two file names and a page are required. The
    // usage text comes from the caller, as the other required options differ between commands.
    if (args.arguments.size() != 2 || parsed.page == 0)
        throw UsageError(usage);
    parsed.in = args.arguments[0];
    parsed.out = args.arguments[1];
    return parsed;
}

// The last step of each editing command. A result other than SaveOk becomes an exception, so a
// failed save cannot end as a normal return.
void SaveAnnotatedDocument(ProbeDocument& document, const EditArguments& parsed)
{
    const int32_t result =
        document.Save(Core::Utf8ToWString(parsed.out), parsed.incremental, SaveContext(), Core::FileInfoSaveOptions{});
    if (result != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(result));
}

} // namespace

int RunAnnots(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    const int32_t count = document->GetPageCount();
    for (int32_t i = 0; i < count; ++i) {
        std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(i);
        // A page that cannot be obtained gives no lines and does not stop the run. Later pages
        // keep their own numbers, because the number comes from i and not from a count of the
        // pages printed.
        if (!page)
            continue;
        std::vector<AnnotationLine> lines;
        ListPage(page->GetAnnotations(), document->GetFile(), &lines);
        for (const auto& line : lines)
            PrintLine(i + 1, line);
    }
    return 0;
}

int RunAddNote(const zura::Invocation& args)
{
    const char* usage = "expected IN OUT --page N --at X Y --text T [--author A]";
    EditArguments parsed = ReadEditArguments(args, usage);
    // Tests for presence, not content, so an empty text passes.
    if (!parsed.x || !parsed.text)
        throw UsageError(usage);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, parsed.password);
    CheckPageInDocument(*document, parsed.page);
    // Pages are counted from 1 on the command line and from 0 in the document, hence the
    // subtraction after the check.
    std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(parsed.page - 1);
    if (!page)
        throw ProbeError("page " + std::to_string(parsed.page) + " cannot be read");
    Core::AnnotationsManager& annotations = page->GetAnnotations();
    Core::PDFDate now;
    now.SetToNow();
    // The note is handed raw pointers to the document's repository and predefined appearances. The
    // document is declared before the note and so is destroyed after it; keep that order.
    auto note =
        std::make_shared<Core::TextAnnotation>(Math::Rectangle(*parsed.x, parsed.y, *parsed.x + 20, parsed.y + 20),
            *parsed.text, std::u16string(), now, parsed.author, document->GetRepository().get(),
            &document->GetPredefinedAppearances());
    annotations.InsertAnnotation(note, Core::AnnotationList::Markups, -1);
    // Fired after the insertion, so that listeners see the new note, and before the save.
    annotations.markupsChanged.Fire();
    SaveAnnotatedDocument(*document, parsed);
    return 0;
}

int RunRemoveAnnotation(const zura::Invocation& args)
{
    const char* usage = "expected IN OUT --page N --index K";
    EditArguments parsed = ReadEditArguments(args, usage);
    if (!parsed.index)
        throw UsageError(usage);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, parsed.password);
    CheckPageInDocument(*document, parsed.page);
    std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(parsed.page - 1);
    if (!page)
        throw ProbeError("page " + std::to_string(parsed.page) + " cannot be read");
    Core::AnnotationsManager& annotations = page->GetAnnotations();
    // The entries must be collected with the same rules as the listing, or the index would pick
    // another annotation.
    const std::vector<ListedAnnotation> listed = ListPage(annotations, document->GetFile(), nullptr);
    // Negative values were refused when the options were read, so the cast cannot turn one into a
    // large index. With three entries the valid indexes are 0 to 2; a page with none refuses them
    // all.
    if (static_cast<uint64_t>(*parsed.index) >= listed.size())
        throw ProbeError("page " + std::to_string(parsed.page) + " has " + std::to_string(listed.size())
            + " annotations");
    const ListedAnnotation& target = listed[static_cast<size_t>(*parsed.index)];
    if (target.kept) {
        // Tested first, because a kept entry may have no model object and the branches below all
        // use one.
        annotations.RemoveKept(target.kept);
    } else if (target.annotation->GetSubtype() == Core::kAnnotPopup) {
        // Refused before anything is changed. In the listing a popup stands just before its
        // parent, so the parent's index is usually the next one.
        throw ProbeError("a popup is removed with the annotation it belongs to");
    } else if (!annotations.RemoveAnnotation(target.annotation)) {
        throw ProbeError("the annotation cannot be removed");
    } else if (target.annotation->IsMarkup()) {
        // Reached only when RemoveAnnotation, called in the condition above, has succeeded. The
        // object can still be asked for its kind because the list of entries shares ownership of
        // it. The event must match the kind: markups here, links below.
        annotations.markupsChanged.Fire();
    } else if (target.annotation->GetSubtype() == Core::kAnnotLink) {
        annotations.linksChanged.Fire();
    }
    SaveAnnotatedDocument(*document, parsed);
    return 0;
}

namespace {

// The page's annotation manager, the page checked first.
Core::AnnotationsManager& PageAnnotations(ProbeDocument& document, int32_t pageNumber)
{
    CheckPageInDocument(document, pageNumber);
    std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(pageNumber - 1);
    if (!page)
        throw ProbeError("page " + std::to_string(pageNumber) + " cannot be read");
    return page->GetAnnotations();
}

// Goes round the outline, so that joining neighbours never crosses the rectangle: 0 0 10 5 gives
// (0,0), (10,0), (10,5), (0,5). The first corner is not repeated at the end.
std::vector<Math::Point> CornersOf(const Math::Rectangle& rect)
{
    return {Math::Point(rect.x1, rect.y1), Math::Point(rect.x2, rect.y1), Math::Point(rect.x2, rect.y2),
        Math::Point(rect.x1, rect.y2)};
}

// A new markup annotation of the kind, its appearance built; null for a kind
// that is not a markup annotation.
std::shared_ptr<Core::Annotation> MakeMarkup(ProbeDocument& document, const EditArguments& parsed)
{
    Core::Repository* repository = document.GetRepository().get();
    // The rectangle must be present; RunAddAnnotation makes sure of it before anything gets here.
    const Math::Rectangle& rect = *parsed.rect;
    // The red default reaches only the kinds whose constructor takes a colour. Where a colour is
    // set by a separate call, that call is made only if one was given.
    const uint32_t rgb = parsed.color.value_or(0xFF0000);
    const std::u16string text = parsed.text.value_or(std::u16string());
    const std::string& type = parsed.type;
    // The common end for the kinds that are created first and filled in afterwards.
    // UpdateAppearance has to come last, so that the drawing is made from the values set before
    // it; for the same reason callers set border and geometry before they call this.
    const auto finish = [&](const std::shared_ptr<Core::MarkupAnnotation>& markup) {
        markup->InitNew();
        if (!parsed.author.empty())
            markup->SetTitle(parsed.author);
        if (!text.empty())
            markup->SetContents(text);
        if (parsed.color)
            markup->SetColor(rgb);
        markup->UpdateAppearance();
        return markup;
    };
    const auto border = [&]() { return std::make_shared<Core::BorderStyle>(parsed.width.value_or(1.0f)); };
    if (type == "Square" || type == "Circle") {
        auto square =
            Core::SquareAnnotation::CreateNew(repository, type == "Square" ? Core::kAnnotSquare : Core::kAnnotCircle);
        square->SetBorderStyle(border());
        square->SetRect(rect);
        return finish(square);
    }
    if (type == "Ink") {
        // Without points the stroke runs through the four corners and stops at the last, leaving
        // the left side open.
        auto stroke = std::make_shared<Core::InkStroke>(parsed.points.empty() ? CornersOf(rect) : parsed.points);
        // Author, colour and width go in through the constructor, so this kind does not pass
        // through finish.
        return std::make_shared<Core::InkAnnotation>(repository, Core::InkStrokeList{stroke}, parsed.author, rgb,
            parsed.width.value_or(1.0f), 1.0f);
    }
    if (type == "Line") {
        // The two points are indexed below, so any other number is refused. This happens before
        // the insertion and the save.
        if (!parsed.points.empty() && parsed.points.size() != 2)
            throw UsageError("a line takes two --points");
        auto line = Core::LineAnnotation::CreateNew(repository, {"None", "OpenArrow"});
        line->SetBorderStyle(border());
        // Without points the line runs from the lower left to the upper right corner, as the
        // rectangle's corners are in order by now.
        const Math::Point from = parsed.points.empty() ? Math::Point(rect.x1, rect.y1) : parsed.points[0];
        const Math::Point to = parsed.points.empty() ? Math::Point(rect.x2, rect.y2) : parsed.points[1];
        line->SetEndPoints(from.x, from.y, to.x, to.y);
        return finish(line);
    }
    if (type == "Polygon" || type == "PolyLine") {
        auto shape =
            Core::PolyLineAnnotation::CreateNew(repository, parsed.points.empty() ? CornersOf(rect) : parsed.points);
        shape->SetPolygon(type == "Polygon");
        shape->SetBorderStyle(border());
        // The rectangle is the one given on the command line; it is not worked out from the
        // points.
        shape->SetRect(rect);
        return finish(shape);
    }
    // The names are compared exactly, upper and lower case included. A kind that differs from
    // these only in its constant can be added as one more pair.
    static const std::pair<const char*, int32_t> kMarkupKinds[] = {{"Highlight", Core::TextMarkupAnnotation::Highlight},
        {"Underline", Core::TextMarkupAnnotation::Underline}, {"Squiggly", Core::TextMarkupAnnotation::Squiggly},
        {"StrikeOut", Core::TextMarkupAnnotation::StrikeOut}};
    for (const auto& [name, kind] : kMarkupKinds) {
        if (type == name) {
            // One quadrilateral over the rectangle.
            const Math::Tetragon quad(rect);
            return std::make_shared<Core::TextMarkupAnnotation>(kind, rect, text, std::u16string(), parsed.author, rgb,
                std::vector<Math::Tetragon>{quad}, repository);
        }
    }
    if (type == "Redact") {
        // Made with an empty list of quadrilaterals, so the area is given by the rectangle alone.
        // Title and colour are set only when they were given.
        auto redact = std::make_shared<Core::RedactAnnotation>(repository, rect, std::vector<Math::Tetragon>());
        if (!parsed.author.empty())
            redact->SetTitle(parsed.author);
        if (parsed.color)
            redact->SetColor(rgb);
        return redact;
    }
    if (type == "Stamp") {
        // The default wording stands in only for a missing text option; an empty text is passed on
        // as it is.
        return Core::StampAnnotation::CreateNew(repository, &document.GetPredefinedAppearances(), rect,
            parsed.text.value_or(u"APPROVED"), parsed.author, rgb);
    }
    // Tells AddOneAnnotation that the name is unknown; it turns this into the usage error.
    return nullptr;
}

// The arguments with the rectangle and points moved to cell `index` of a
// grid of rectangle-sized cells over the box, rows from the bottom left.
EditArguments MovedToCell(const EditArguments& parsed, const Math::Rectangle& box, int64_t index)
{
    EditArguments moved = parsed;
    const Math::Rectangle& rect = *parsed.rect;
    // At least 1, so that a rectangle without width or height does not cause a division by zero.
    const float width = std::max(rect.x2 - rect.x1, 1.0f);
    const float height = std::max(rect.y2 - rect.y1, 1.0f);
    const float left = std::min(box.x1, box.x2), bottom = std::min(box.y1, box.y2);
    // Only whole cells count, as the cast drops the fraction. At least one column and one row
    // remain even if the rectangle is larger than the box, which keeps the remainder and the
    // division below from using zero.
    const int64_t columns = std::max<int64_t>(1, static_cast<int64_t>((std::max(box.x1, box.x2) - left) / width));
    const int64_t rows = std::max<int64_t>(1, static_cast<int64_t>((std::max(box.y1, box.y2) - bottom) / height));
    // The shift is measured from the rectangle's own corner, so cell 0 lies in the corner of the
    // box and not where the rectangle was given.
    const float dx = left + static_cast<float>(index % columns) * width - rect.x1;
    const float dy = bottom + static_cast<float>((index / columns) % rows) * height - rect.y1;
    moved.rect = Math::Rectangle(rect.x1 + dx, rect.y1 + dy, rect.x2 + dx, rect.y2 + dy);
    // The points get the same shift as the rectangle, so the shape keeps its place within it.
    for (Math::Point& point : moved.points)
        point = Math::Point(point.x + dx, point.y + dy);
    return moved;
}

// Adds one annotation as the arguments describe to the page's manager.
void AddOneAnnotation(ProbeDocument& document, Core::AnnotationsManager& annotations, const EditArguments& parsed)
{
    // Links are handled apart because they go into another list and fire another event. They also
    // need an action, hence the required address.
    if (parsed.type == "Link") {
        if (parsed.uri.empty())
            throw UsageError("a link takes --uri U");
        Core::CPDF_Root* catalog = document.GetRoot();
        auto link = Core::LinkAnnotation::CreateNew(document.GetRepository().get(), catalog, *parsed.rect,
            Core::LinkAnnotation::MakeUriAction(catalog, parsed.uri));
        if (parsed.color)
            link->SetColor(*parsed.color);
        annotations.InsertAnnotation(link, Core::AnnotationList::Links, -1);
        annotations.linksChanged.Fire();
        return;
    }
    std::shared_ptr<Core::Annotation> markup = MakeMarkup(document, parsed);
    // An unknown kind is found here on the first annotation, before anything has been inserted.
    if (!markup)
        throw UsageError("unknown annotation type " + parsed.type);
    annotations.InsertAnnotation(markup, Core::AnnotationList::Markups, -1);
    annotations.markupsChanged.Fire();
}

} // namespace

int RunAddAnnotation(const zura::Invocation& args)
{
    const char* usage = "expected IN OUT --page N --type KIND --rect X0 Y0 X1 Y1 [--color R G B] [--width W] "
                        "[--points X Y ...] [--text T] [--uri U] [--author A] [--repeat N]";
    EditArguments parsed = ReadEditArguments(args, usage);
    if (parsed.type.empty() || !parsed.rect)
        throw UsageError(usage);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, parsed.password);
    Core::AnnotationsManager& annotations = PageAnnotations(*document, parsed.page);
    // A single annotation stays exactly where it was asked for; the grid is used only from two on.
    // With a repeat of 2 even the first one moves to the corner of the media box.
    if (parsed.repeat == 1) {
        AddOneAnnotation(*document, annotations, parsed);
    } else {
        const Math::Rectangle box = document->PageObject(parsed.page - 1).GetMediaBox();
        for (int64_t i = 0; i < parsed.repeat; ++i)
            AddOneAnnotation(*document, annotations, MovedToCell(parsed, box, i));
    }
    SaveAnnotatedDocument(*document, parsed);
    return 0;
}

int RunSetAnnotation(const zura::Invocation& args)
{
    const char* usage = "expected IN OUT --page N --index K --color R G B";
    EditArguments parsed = ReadEditArguments(args, usage);
    // The colour is tested here because the common reading of options leaves it optional.
    if (!parsed.index || !parsed.color)
        throw UsageError(usage);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, parsed.password);
    Core::AnnotationsManager& annotations = PageAnnotations(*document, parsed.page);
    const std::vector<ListedAnnotation> listed = ListPage(annotations, document->GetFile(), nullptr);
    if (static_cast<uint64_t>(*parsed.index) >= listed.size())
        throw ProbeError("page " + std::to_string(parsed.page) + " has " + std::to_string(listed.size())
            + " annotations");
    const ListedAnnotation& target = listed[static_cast<size_t>(*parsed.index)];
    // The colour is set through the model object, so a kept entry is refused even if it has one.
    // Past this test the model object is set, because ListPage lists no entry that lacks both.
    if (target.kept)
        throw ProbeError("annotation " + std::to_string(*parsed.index) + " is of a kind that is kept as it was read");
    target.annotation->SetColor(*parsed.color);
    SaveAnnotatedDocument(*document, parsed);
    return 0;
}

} // namespace pdfprobe
