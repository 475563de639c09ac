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
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "annots/Annotation.h"
#include "annots/AnnotationsManager.h"
#include "annots/TextAnnotation.h"
#include "base/CoreStrings.h"
#include "cos/PDFObject.h"
#include "document/FileInfo.h"
#include "navigation/PDFDate.h"
#include "pages/Page.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>

namespace pdfprobe {

namespace {

struct AnnotationLine {
    uint32_t number = 0;
    std::string subtype = "-";
    Math::Rectangle rect;
    int64_t flags = 0;
};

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
    auto* element = const_cast<Core::PDFObject*>(&kept);
    if (auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(element))
        line.number = reference->GetNumber();
    auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(Core::ResolveObject(element, &file));
    if (!dictionary)
        return std::nullopt;
    auto* rect = Core::PDFObjectCast<Core::PDFObjectArray>(Core::ResolveObject(dictionary->Get("Rect"), &file));
    if (!rect)
        return std::nullopt;
    std::vector<float> numbers;
    try {
        numbers = rect->GetNumbers(&file, 4);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (numbers.size() != 4)
        return std::nullopt;
    line.rect = Math::Rectangle(numbers[0], numbers[1], numbers[2], numbers[3]);
    if (auto* subtype =
            Core::PDFObjectCast<Core::PDFObjectName>(Core::ResolveObject(dictionary->Get("Subtype"), &file)))
        line.subtype = subtype->GetValue();
    if (auto* flags = Core::PDFObjectCast<Core::PDFObjectInt>(Core::ResolveObject(dictionary->Get("F"), &file)))
        line.flags = flags->GetIntValue();
    return line;
}

AnnotationLine ModelLine(const Core::Annotation& annotation)
{
    AnnotationLine line;
    if (const Core::PDFObjectReference* reference = annotation.GetReference())
        line.number = reference->GetNumber();
    line.subtype = ModelSubtypeName(annotation.GetSubtype());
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
    std::shared_ptr<Core::Annotation> annotation;
    const Core::PDFObject* kept = nullptr;
};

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
    const float x0 = std::min(line.rect.x1, line.rect.x2), x1 = std::max(line.rect.x1, line.rect.x2);
    const float y0 = std::min(line.rect.y1, line.rect.y2), y1 = std::max(line.rect.y1, line.rect.y2);
    char text[256];
    std::snprintf(text, sizeof text, "%d %u %s %.2f %.2f %.2f %.2f %lld", page, line.number, line.subtype.c_str(),
        static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1),
        static_cast<long long>(line.flags));
    std::cout << text << '\n';
}

struct EditArguments {
    std::string in;
    std::string out;
    std::optional<std::string> password;
    bool incremental = false;
    int32_t page = 0;
    std::optional<float> x;
    float y = 0;
    std::optional<std::u16string> text;
    std::u16string author;
    std::optional<int64_t> index;
};

template <class Number>
Number ParseAnnotationNumber(const std::string& option, const std::string& text)
{
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError(option + " takes a number, not " + text);
    return value;
}

EditArguments ParseEditArguments(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
    const char* usage)
{
    EditArguments parsed;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (arg != "--incremental" && std::find(allowed.begin(), allowed.end(), arg) == allowed.end())
            throw UsageError("unexpected option " + arg);
        if (arg == "--incremental") {
            parsed.incremental = true;
            continue;
        }
        const size_t values = arg == "--at" ? 2 : 1;
        if (i + values >= args.size())
            throw UsageError(arg + " needs a value");
        const std::string& value = args[i + 1];
        if (arg == "--password") {
            parsed.password = value;
        } else if (arg == "--page") {
            parsed.page = ParseAnnotationNumber<int32_t>(arg, value);
            if (parsed.page < 1)
                throw UsageError("--page takes a page number from 1");
        } else if (arg == "--at") {
            const float x = ParseAnnotationNumber<float>(arg, value);
            parsed.y = ParseAnnotationNumber<float>(arg, args[i + 2]);
            if (!(x > -1e6f && x < 1e6f) || !(parsed.y > -1e6f && parsed.y < 1e6f))
                throw UsageError("--at takes coordinates within 1e6");
            parsed.x = x;
        } else if (arg == "--text") {
            parsed.text = Core::Utf8ToWString(value);
        } else if (arg == "--author") {
            parsed.author = Core::Utf8ToWString(value);
        } else if (arg == "--index") {
            parsed.index = ParseAnnotationNumber<int64_t>(arg, value);
            if (*parsed.index < 0)
                throw UsageError("--index takes a number from 0");
        }
        i += values;
    }
    if (positional.size() != 2 || parsed.page == 0)
        throw UsageError(usage);
    parsed.in = positional[0];
    parsed.out = positional[1];
    return parsed;
}

void SaveAnnotatedDocument(ProbeDocument& document, const EditArguments& parsed)
{
    const int32_t result =
        document.Save(Core::Utf8ToWString(parsed.out), parsed.incremental, SaveContext(), Core::FileInfoSaveOptions{});
    if (result != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(result));
}

} // namespace

int RunAnnots(const std::vector<std::string>& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    const int32_t count = document->GetPageCount();
    for (int32_t i = 0; i < count; ++i) {
        std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(i);
        if (!page)
            continue;
        std::vector<AnnotationLine> lines;
        ListPage(page->GetAnnotations(), document->GetFile(), &lines);
        for (const auto& line : lines)
            PrintLine(i + 1, line);
    }
    return 0;
}

int RunAddNote(const std::vector<std::string>& args)
{
    const char* usage = "expected IN OUT --page N --at X Y --text T [--author A]";
    EditArguments parsed = ParseEditArguments(args, {"--password", "--page", "--at", "--text", "--author"}, usage);
    if (!parsed.x || !parsed.text)
        throw UsageError(usage);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, parsed.password);
    CheckPageInDocument(*document, parsed.page);
    std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(parsed.page - 1);
    if (!page)
        throw ProbeError("page " + std::to_string(parsed.page) + " cannot be read");
    Core::AnnotationsManager& annotations = page->GetAnnotations();
    Core::PDFDate now;
    now.SetToNow();
    auto note =
        std::make_shared<Core::TextAnnotation>(Math::Rectangle(*parsed.x, parsed.y, *parsed.x + 20, parsed.y + 20),
            *parsed.text, std::u16string(), now, parsed.author, document->GetRepository().get(),
            &document->GetPredefinedAppearances());
    annotations.InsertAnnotation(note, Core::AnnotationList::Markups, -1);
    annotations.markupsChanged.Fire();
    SaveAnnotatedDocument(*document, parsed);
    return 0;
}

int RunRemoveAnnotation(const std::vector<std::string>& args)
{
    const char* usage = "expected IN OUT --page N --index K";
    EditArguments parsed = ParseEditArguments(args, {"--password", "--page", "--index"}, usage);
    if (!parsed.index)
        throw UsageError(usage);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, parsed.password);
    CheckPageInDocument(*document, parsed.page);
    std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(parsed.page - 1);
    if (!page)
        throw ProbeError("page " + std::to_string(parsed.page) + " cannot be read");
    Core::AnnotationsManager& annotations = page->GetAnnotations();
    const std::vector<ListedAnnotation> listed = ListPage(annotations, document->GetFile(), nullptr);
    if (static_cast<uint64_t>(*parsed.index) >= listed.size())
        throw ProbeError("page " + std::to_string(parsed.page) + " has " + std::to_string(listed.size())
            + " annotations");
    const ListedAnnotation& target = listed[static_cast<size_t>(*parsed.index)];
    if (target.kept) {
        annotations.RemoveKept(target.kept);
    } else if (target.annotation->GetSubtype() == Core::kAnnotPopup) {
        throw ProbeError("a popup is removed with the annotation it belongs to");
    } else if (!annotations.RemoveAnnotation(target.annotation)) {
        throw ProbeError("the annotation cannot be removed");
    } else if (target.annotation->IsMarkup()) {
        annotations.markupsChanged.Fire();
    } else if (target.annotation->GetSubtype() == Core::kAnnotLink) {
        annotations.linksChanged.Fire();
    }
    SaveAnnotatedDocument(*document, parsed);
    return 0;
}

} // namespace pdfprobe
