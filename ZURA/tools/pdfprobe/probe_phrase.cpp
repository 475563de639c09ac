// pdfprobe movephrase FILE OUT --page N --phrase K --to X Y [--password PW]:
// moves the K-th phrase of page N (both from 1, phrases in content order,
// into marked content) so that its upright origin is (X, Y), marks the
// page's content changed and saves the document to OUT (the page's content
// written anew from its elements). The upright frame is page space turned
// back by the phrase's rotation (flipped when it is mirrored): for text
// that is neither turned nor mirrored, (X, Y) is the origin on the page.
// Prints:
//   text TEXT        the phrase's characters (UTF-8)
//   index I          how many characters the phrases before it show
//   from X0 Y0       the upright origin before the move
//   to X Y           the upright origin after it
//   glyph GX GY      where its first character now starts, in default user
//                    space (the rise included)
//   rotation R       the phrase's rotation in degrees, then " mirrored"
//                    when it is
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "pages/Page.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace pdfprobe {

namespace {

struct MoveArguments {
    std::string in;
    std::string out;
    std::optional<std::string> password;
    int32_t page = 0;
    int32_t phrase = 0;
    Math::Point to;
};

int32_t ParseNumberFromOne(const std::string& text, const char* what)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        throw UsageError(std::string(what) + " must be a number from 1: " + text);
    return value;
}

float ParseCoordinate(const std::string& text)
{
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || std::fabs(value) > 1e6f)
        throw UsageError("not a coordinate: " + text);
    return value;
}

MoveArguments ParseMoveArguments(const zura::Invocation& args)
{
    MoveArguments parsed;
    const std::vector<std::string>& positional = args.arguments;
    const bool hasPage = args.Has("page"), hasPhrase = args.Has("phrase"), hasTo = args.Has("to");
    if (hasPage)
        parsed.page = ParseNumberFromOne(*args.Value("page"), "--page");
    if (hasPhrase)
        parsed.phrase = ParseNumberFromOne(*args.Value("phrase"), "--phrase");
    if (hasTo) {
        const std::vector<std::string>& to = args.All("to");
        parsed.to = Math::Point(ParseCoordinate(to[0]), ParseCoordinate(to[1]));
    }
    parsed.password = args.Password();
    if (positional.size() != 2 || !hasPage || !hasPhrase || !hasTo)
        throw UsageError("expected FILE OUT --page N --phrase K --to X Y");
    parsed.in = positional[0];
    parsed.out = positional[1];
    return parsed;
}

// The wanted-th phrase (from 1) of the elements in content order, counting
// down wanted; the characters of the phrases passed are added to shown.
std::shared_ptr<Core::CPhrase> FindPhrase(const Core::PageElementList& elements, int32_t& wanted, size_t& shown)
{
    for (const auto& element : elements) {
        switch (element->GetType()) {
        case Core::PageElementType::Sequence:
        case Core::PageElementType::BMC:
        case Core::PageElementType::BDC:
            if (auto found =
                    FindPhrase(static_cast<const Core::PageElementSequence&>(*element).GetChildren(), wanted, shown))
                return found;
            break;
        case Core::PageElementType::TextObject:
            for (const auto& child : static_cast<const Core::TextObject&>(*element).GetChildren()) {
                if (child->GetType() != Core::PageElementType::Phrase)
                    continue;
                auto phrase = std::static_pointer_cast<Core::CPhrase>(child);
                if (--wanted == 0)
                    return phrase;
                shown += phrase->GetSymbols().size();
            }
            break;
        default: break;
        }
    }
    return nullptr;
}

void PrintPoint(const char* label, float x, float y)
{
    char line[96];
    std::snprintf(line, sizeof line, "%s %.4f %.4f\n", label, x, y);
    std::cout << line;
}

} // namespace

int RunMovePhrase(const zura::Invocation& args)
{
    const MoveArguments parsed = ParseMoveArguments(args);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, parsed.password);
    CheckPageInDocument(*document, parsed.page);
    std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(parsed.page - 1);
    page->EnsureLoaded();
    {
        Core::SequenceWriteLock content(page);
        if (!content.Get())
            throw ProbeError("the content of page " + std::to_string(parsed.page) + " cannot be read completely");
        int32_t wanted = parsed.phrase;
        size_t shown = 0;
        const std::shared_ptr<Core::CPhrase> phrase = FindPhrase(content->GetChildren(), wanted, shown);
        if (!phrase)
            throw ProbeError("page " + std::to_string(parsed.page) + " has " + std::to_string(parsed.phrase - wanted)
                + " phrases");
        if (!phrase->GetTextState().font.font)
            throw ProbeError("the phrase has no font");
        const Math::Matrix before = phrase->GetRenderingMatrix();
        phrase->MoveOriginTo(parsed.to);
        const Math::Matrix after = phrase->GetRenderingMatrix();
        const Math::Matrix& element = phrase->GetMatrix();
        const Math::Point glyph = element.Transform({0, phrase->GetTextState().rise});
        const Math::MatrixDecomposition parts = element.Decompose();

        std::cout << "text " << Core::WStringToUtf8(phrase->GetUnicodeText()) << '\n';
        std::cout << "index " << shown << '\n';
        PrintPoint("from", before.e, before.f);
        PrintPoint("to", after.e, after.f);
        PrintPoint("glyph", glyph.x, glyph.y);
        char rotation[64];
        std::snprintf(rotation, sizeof rotation, "rotation %.4f%s\n", parts.rotation,
            parts.mirrored ? " mirrored" : "");
        std::cout << rotation;
        page->SetModified(true);
    }
    const int32_t result = document->Save(Core::Utf8ToWString(parsed.out), false, SaveContext(), {});
    if (result != Core::Document::SaveOk)
        throw ProbeError("the document could not be saved (result " + std::to_string(result) + ")");
    return 0;
}

} // namespace pdfprobe
