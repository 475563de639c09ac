/*
 * Turns a /Contents value into page elements: the streams are read into one byte string, the
 * parser runs its operators on a builder, and the builder fills a sequence or hands top-level
 * elements to a sink. Both public loaders go through the same helper, so diagnostics and result
 * flags behave alike whether the elements are kept or streamed.
 */
#include "content/PageElementSequence.h"

#include "base/Limits.h"
#include "content/ContentBytes.h"
#include "content/ContentStreamParser.h"
#include "content/PageElementSequenceBuilder.h"
#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"
#include "file/PDFFile.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

namespace Core {

namespace {

void ParseContents(PDFObject* contents, const std::shared_ptr<PageRepository>& resources,
    const std::shared_ptr<PageElementSequence>& sequence,
    const std::function<bool(const std::shared_ptr<PageElement>&)>* sink, bool* cmapMissing, bool* incomplete)
{
    if (cmapMissing)
        *cmapMissing = false;
    PDFFile& file = resources->GetRepository().GetFile();
    bool skipped = false;
    const std::string bytes = ReadContentBytes(contents, file, &skipped);
    // Stays -1 when the contents are neither a reference nor a numbered stream, such as a direct
    // array; the diagnostics then name no object.
    int64_t object = -1;
    if (const auto* reference = PDFObjectCast<PDFObjectReference>(contents))
        object = reference->GetNumber();
    else if (const auto* stream = PDFObjectCast<PDFObjectStream>(contents); stream && stream->GetObjectNumber())
        object = stream->GetObjectNumber();
    PageElementSequenceBuilder builder(sequence, resources);
    if (sink)
        builder.SetElementSink(*sink);
    std::vector<ContentStreamProblem> problems;
    ParseContentStream(std::make_shared<MemoryContentStream>(bytes), builder, &problems);
    // What the parse skipped is missing from the elements, and so from the
    // content written back: the file's diagnostics say what and where.
    for (const ContentStreamProblem& problem : problems) {
        std::string text = "Content: " + problem.text;
        // A negative offset means the problem has no known position, so the text leaves it out.
        if (problem.offset >= 0)
            text += " (byte " + std::to_string(problem.offset) + " of the content)";
        file.ReportDiagnostic(EDK_Damaged, object, -1, text);
    }
    if (cmapMissing)
        *cmapMissing = builder.IsCMapMissing();
    if (incomplete)
        *incomplete = skipped;
}

} // namespace

std::shared_ptr<PageElementSequence> PageElementSequence::LoadFromContents(PDFObject* contents,
    const std::shared_ptr<PageRepository>& resources, bool* cmapMissing, bool* incomplete)
{
    auto sequence = std::make_shared<PageElementSequence>();
    ParseContents(contents, resources, sequence, nullptr, cmapMissing, incomplete);
    return sequence;
}

void PageElementSequence::StreamFromContents(PDFObject* contents, const std::shared_ptr<PageRepository>& resources,
    const std::function<bool(const std::shared_ptr<PageElement>&)>& sink, bool* cmapMissing, bool* incomplete)
{
    // The sequence made here only serves the builder as its outermost container; it is dropped
    // afterwards, and its glyph description flag with it.
    ParseContents(contents, resources, std::make_shared<PageElementSequence>(), &sink, cmapMissing, incomplete);
}

void PageElementSequence::Insert(std::size_t index, std::shared_ptr<PageElement> element)
{
    // With three children, index 1 inserts before the second, while 3 and 7 both append.
    if (index >= children_.size())
        children_.push_back(std::move(element));
    else
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
}

} // namespace Core
