#include "content/Page_Element_Sequence.h"

#include "content/Content_Bytes.h"
#include "content/Content_Stream_Parser.h"
#include "content/Cos_Exception.h"
#include "content/Page_Element_Sequence_Builder.h"
#include "file/PDF_File.h"
#include "graphics/Page_Repository.h"
#include "graphics/Repository.h"

namespace Core {

std::shared_ptr<PageElementSequence> PageElementSequence::LoadFromContents(PDFObject* contents,
    const std::shared_ptr<PageRepository>& resources, bool* cmapMissing)
{
    if (cmapMissing)
        *cmapMissing = false;
    auto sequence = std::make_shared<PageElementSequence>();
    const std::string bytes = ReadContentBytes(contents, resources->GetRepository().GetFile());
    PageElementSequenceBuilder builder(sequence, resources);
    try {
        ParseContentStream(std::make_shared<MemoryContentStream>(bytes), builder);
    } catch (const Cos::Exception&) {
        // What was built up to the error stays.
    }
    if (cmapMissing)
        *cmapMissing = builder.IsCMapMissing();
    return sequence;
}

void PageElementSequence::Insert(std::size_t index, std::shared_ptr<PageElement> element)
{
    if (index >= m_children.size())
        m_children.push_back(std::move(element));
    else
        m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
}

} // namespace Core
