/*
 * Turns the content of a page or form into a tree of elements: the bytes are read, the parser
 * drives a builder over them, and the sequence the builder was given to fill is returned. Both
 * kinds of parse error caught here end as a diagnostic on the file, not as an exception for the
 * caller. Insert places one child by position.
 */
#include "content/Page_Element_Sequence.h"

#include "base/Limits.h"
#include "content/Content_Bytes.h"
#include "content/Content_Stream_Parser.h"
#include "content/Cos_Exception.h"
#include "content/Page_Element_Sequence_Builder.h"
#include "file/PDF_Diagnostics.h"
#include "file/PDF_File.h"
#include "graphics/Page_Repository.h"
#include "graphics/Repository.h"

namespace Core {

std::shared_ptr<PageElementSequence> PageElementSequence::LoadFromContents(PDFObject* contents,
    const std::shared_ptr<PageRepository>& resources, bool* cmapMissing, bool* incomplete)
{
    if (cmapMissing)
        *cmapMissing = false;
    auto sequence = std::make_shared<PageElementSequence>();
    PDFFile& file = resources->GetRepository().GetFile();
    bool skipped = false;
    // Read before the try below, so an exception thrown by the reading itself reaches the caller.
    const std::string bytes = ReadContentBytes(contents, file, &skipped);
    // Stays -1 in the diagnostics when the contents are neither a reference nor a stream with a
    // nonzero number, as with an array.
    int64_t object = -1;
    if (const auto* reference = PDFObjectCast<PDFObjectReference>(contents))
        object = reference->GetNumber();
    else if (const auto* stream = PDFObjectCast<PDFObjectStream>(contents); stream && stream->GetObjectNumber())
        object = stream->GetObjectNumber();
    PageElementSequenceBuilder builder(sequence, resources);
    bool tooDeep = false;
    // What was built up to an error that ends the parse stays.
    try {
        ParseContentStream(std::make_shared<MemoryContentStream>(bytes), builder);
    } catch (const Cos::NestingException&) {
        tooDeep = true;
        file.ReportDiagnostic(EDK_Damaged, object, -1,
            "the content nests arrays or dictionaries more than " + std::to_string(Limits::kMaxContentObjectNesting)
                + " levels deep: the nesting limit is reached and the rest of the content is left out");
    } catch (const Cos::Exception& error) {
        file.ReportDiagnostic(EDK_Damaged, object, -1,
            std::string("the content cannot be read past damage (") + error.what() + "); the rest is left out");
    }
    if (cmapMissing)
        *cmapMissing = builder.IsCMapMissing();
    // Damage caught by the second handler does not count here: only skipped bytes or the nesting
    // limit set the flag.
    if (incomplete)
        *incomplete = skipped || tooDeep;
    return sequence;
}

void PageElementSequence::Insert(std::size_t index, std::shared_ptr<PageElement> element)
{
    // An index at or past the end appends: with three children, 3 and 9 both put the element last,
    // while 1 puts it before the old second child.
    if (index >= m_children.size())
        m_children.push_back(std::move(element));
    else
        m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
}

} // namespace Core
