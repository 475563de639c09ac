#include "folioin/EBookPageWriter.h"

#include "content/Path_Element.h"
#include "content/PageElementSequence.h"
#include "document/Document.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "pages/DocumentPages.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <platform/IgnoreError.h>

#include <cmath>

namespace EBook {

namespace {

// Text blocks are made this wide so that the core never breaks a laid-out
// line.
constexpr float kLineBlockWidth = 14000.0f;

// The placer's style from the layout's bits (0 italic, 1 bold).
int PlacerStyle(int bits)
{
    const bool italic = (bits & 1) != 0;
    const bool bold = (bits & 2) != 0;
    return bold && italic ? 3 : italic ? 2 : bold ? 1 : 0;
}

} // namespace

EBookPageWriter::EBookPageWriter(std::shared_ptr<Core::Document> document, std::shared_ptr<EBookPageLayout> layout,
    const std::array<float, 4>& margins, bool fontsFailed)
    : m_document(std::move(document)),
      m_placer(m_document),
      m_layout(std::move(layout)),
      m_margins(margins),
      m_fontsFailed(fontsFailed)
{
}

PlacedRectangle EBookPageWriter::PlaceRectangle(const EBookFillRect& rect, float pageHeight,
    const std::array<float, 4>& margins)
{
    float bottom = std::round(pageHeight) - static_cast<float>(rect.height) - static_cast<float>(rect.y);
    float height = static_cast<float>(rect.height);
    if (static_cast<float>(rect.height) > pageHeight) {
        float top = static_cast<float>(static_cast<int>(pageHeight - static_cast<float>(rect.y)));
        if (bottom < 0)
            bottom = static_cast<float>(static_cast<int>(margins[1]));
        if (top > pageHeight)
            top = static_cast<float>(static_cast<int>(pageHeight - margins[3]));
        height = top - bottom;
    }
    return PlacedRectangle{static_cast<float>(rect.x), bottom, static_cast<float>(rect.width), height};
}

void EBookPageWriter::WritePage(int pageIndex)
{
    if (!m_layout || !m_document)
        return;
    const auto page = m_document->Pages().GetDocumentPages().GetPage(pageIndex);
    if (!page || !page->GetPageObject())
        return;
    page->EnsureLoaded();
    Core::PDFPage* object = page->GetPageObject();
    m_box = object->GetCropBox();
    if (m_box.x2 - m_box.x1 == 0 || m_box.y2 - m_box.y1 == 0)
        m_box = object->GetMediaBox();
    m_height = std::fabs(m_box.y2 - m_box.y1);

    std::size_t position = 0;
    for (const auto& rect : m_layout->rects) {
        if (rect)
            WriteRectangle(page, *rect, position++);
    }
    for (const auto& line : m_layout->lines) {
        if (line)
            WriteLine(pageIndex, *line);
    }
    page->SetModified(true);

    if (m_fontsFailed) {
        // Text in the stand-in fonts runs wider than laid out: the page
        // grows to hold it.
        m_box.x2 += m_margins[2];
        const Math::Rectangle box(m_box.x1, m_box.y1, m_box.x2, m_box.y2);
        object->SetMediaBox(box);
        object->SetCropBox(box);
        object->SetBleedBox(box);
        object->SetTrimBox(box);
        object->SetArtBox(box);
    }
}

void EBookPageWriter::WriteRectangle(const std::shared_ptr<Core::Page>& page, const EBookFillRect& rect,
    std::size_t position)
{
    const PlacedRectangle placed = PlaceRectangle(rect, m_height, m_margins);
    Core::CElement_Graphics_State state;
    state.fillColor = Core::Color::MakeRgb(static_cast<float>((rect.colour >> 16) & 0xFF) / 255.0f,
        static_cast<float>((rect.colour >> 8) & 0xFF) / 255.0f, static_cast<float>(rect.colour & 0xFF) / 255.0f);
    auto path = std::make_shared<Core::VectorImage>(state);
    path->AppendRect(placed.x, placed.bottom, placed.width, placed.height);
    path->paintOperator = Core::VectorImage::Fill;
    Core::SequenceWriteLock content(page);
    if (content.Get())
        content->Insert(position, path);
}

void EBookPageWriter::WriteLine(int pageIndex, const EBookPageLine& line)
{
    bool first = true;
    for (const auto& object : line.objects) {
        if (!object || object->type != 1)
            continue;
        WriteText(pageIndex, static_cast<const EBookText&>(*object), first);
        first = false;
    }
}

void EBookPageWriter::WriteText(int pageIndex, const EBookText& text, bool firstOfLine)
{
    const auto page = m_document->Pages().GetDocumentPages().GetPage(pageIndex);
    try {
        if (firstOfLine) {
            m_placer.family.clear();
            m_placer.style = -1;
            m_placer.size = 0;
            m_placer.colour = {};
            m_placer.BeginLine(pageIndex,
                Math::Point(static_cast<float>(text.x), m_height - static_cast<float>(text.y)));
            if (page && page->GetTextBlockCount() > 0)
                page->GetTextBlock(page->GetTextBlockCount() - 1)->width = kLineBlockWidth;
        }
        if (!text.family.empty() && !text.format.empty()) {
            m_placer.family = std::u16string(text.family.begin(), text.family.end());
            m_placer.kind = text.format == "Type 1" || text.format == "CFF" ? 0 : 1;
            m_placer.style = PlacerStyle(text.style);
        } else {
            m_placer.family.clear();
            m_placer.style = -1;
        }
        m_placer.size = static_cast<float>(text.size);
        m_placer.colour = {static_cast<std::uint8_t>(text.colour & 0xFF),
            static_cast<std::uint8_t>((text.colour >> 8) & 0xFF), static_cast<std::uint8_t>((text.colour >> 16) & 0xFF),
            static_cast<std::uint8_t>((text.colour >> 24) & 0xFF)};
        m_placer.InsertText(text.text);
    } catch (const std::exception&) {
        platform::IgnoreError("a run that cannot be placed is left off the page");
    }
    if (m_fontsFailed && page && page->GetTextBlockCount() > 0) {
        const Math::Rectangle bounds = page->GetTextBlock(page->GetTextBlockCount() - 1)->GetBoundingBox();
        m_box.x2 = std::max(m_box.x2, bounds.x2);
    }
}

} // namespace EBook
