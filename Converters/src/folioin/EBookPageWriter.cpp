/*
 * Writes one page layout into a PDF page: filled rectangles first, then line by line the text and
 * images, and after each line the links over its text. Layout y runs down from the page top and is
 * turned here into PDF y running up. WritePage sets the box, height and scale that the later steps
 * read; WriteLine resets the block index and character positions that WriteText fills and
 * WriteTextLinks looks up. Internal links name their page by number until LinkPagesByReference
 * replaces the numbers with object references.
 */
#include "folioin/EBookPageWriter.h"

#include "annots/BorderStyle.h"
#include "annots/LinkAnnotation.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "document/Document.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Image.h"
#include "graphics/XObject.h"
#include "navigation/PDFAction.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDF_Destination.h"
#include "pages/DocumentPages.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"
#include "text/CharIterator.h"
#include "text/TextBlock.h"

#include <charsetkit/Paths.h>
#include <graphics/Bitmap.h>
#include <platform/IgnoreError.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace EBook {

namespace {

// Text blocks are made this wide so that the core never breaks a laid-out
// line.
constexpr float kLineBlockWidth = 14000.0f;

// Layout units are screen pixels: 96 to the inch against the page's 72.
constexpr float kDisplayScale = 1.3333440f;

// A link rectangle thinner than this covers nothing.
constexpr float kEmptyExtent = 0.0001f;

// These must agree with the numbers the layout walk puts in a link's type and owner.
constexpr int kLinkInternal = 1;
constexpr int kLinkExternal = 2;
constexpr int kOwnerText = 1;

// An 8-bit image of the bitmap's size and resolution in the colour space.
std::shared_ptr<Core::Image> MakeImage(const graphics::Bitmap& bitmap, std::shared_ptr<Core::ColorSpace> space,
    float dpiX, float dpiY)
{
    constexpr int32_t kRelativeColorimetric = 1;
    auto image = std::make_shared<Core::Image>(bitmap.Width(), bitmap.Height(), 8, std::move(space),
        Core::Image::DecodePairs(), kRelativeColorimetric, false, false);
    image->SetResolution(dpiX, dpiY);
    // Asked for here so that callers can copy into the samples without a null check of their own.
    if (!image->GetSamples())
        return nullptr;
    return image;
}

// The bitmap's rows, locked for reading while they are copied.
class ReadRows {
public:
    explicit ReadRows(graphics::Bitmap& bitmap) : bitmap_(bitmap)
    {
        // A failed lock is not an error here: Locked() reports it, and the destructor then leaves
        // the bitmap alone.
        locked_ = bitmap.Lock(nullptr, graphics::kLockRead, &lock_) == graphics::kOk;
    }
    ~ReadRows()
    {
        if (locked_)
            bitmap_.Unlock();
    }
    // A copy would unlock the same bitmap a second time.
    ReadRows(const ReadRows&) = delete;
    ReadRows& operator=(const ReadRows&) = delete;
    bool Locked() const { return locked_; }
    // Valid only while Locked() is true, since data comes from the lock.
    const uint8_t* Row(int32_t y) const { return lock_.data + std::size_t(y) * std::size_t(lock_.stride); }

private:
    graphics::Bitmap& bitmap_;
    graphics::BitmapLock lock_{};
    bool locked_ = false;
};

// The colour of every pixel, red, green, blue; null on any failure.
std::shared_ptr<Core::Image> ColourImage(const graphics::Bitmap& loaded)
{
    std::shared_ptr<graphics::Bitmap> rgb;
    // Converting every source to one 24-bit format leaves the loop below a single pixel layout to
    // read.
    if (graphics::Bitmap::Create(loaded.Width(), loaded.Height(), graphics::kFormatBgr24, &rgb) != graphics::kOk)
        return nullptr;
    rgb->SetResolution(loaded.DpiX(), loaded.DpiY());
    if (rgb->CopyFromBitmap(loaded) != graphics::kOk)
        return nullptr;
    auto image = MakeImage(*rgb, Core::ColorSpaceDeviceRgb::Get(), rgb->DpiX(), rgb->DpiY());
    // Declared after the bitmap, so it is destroyed first and unlocks while the bitmap still
    // exists.
    ReadRows rows(*rgb);
    if (!image || !rows.Locked())
        return nullptr;
    uint8_t* samples = image->GetSamples();
    const auto rowBytes = static_cast<std::size_t>(image->GetRowBytes());
    for (int32_t y = 0; y < rgb->Height(); ++y) {
        const uint8_t* source = rows.Row(y);
        // Source and target rows are each stepped by their own byte count, as their padding may
        // differ.
        uint8_t* target = samples + std::size_t(y) * rowBytes;
        for (int32_t x = 0; x < rgb->Width(); ++x) {
            // The bitmap stores blue first and the image wants red first, so the outer bytes swap:
            // 10, 20, 30 becomes 30, 20, 10.
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
    }
    return image;
}

// The alpha of every pixel as gray; null on any failure.
std::shared_ptr<Core::Image> AlphaImage(const std::shared_ptr<graphics::Bitmap>& loaded)
{
    std::shared_ptr<graphics::Bitmap> argb = loaded;
    // A bitmap already in this format is read directly; another one is converted into a new bitmap
    // and the loaded one stays untouched.
    if (loaded->Format() != graphics::kFormatArgb32) {
        if (graphics::Bitmap::Create(loaded->Width(), loaded->Height(), graphics::kFormatArgb32, &argb) != graphics::kOk
            || argb->CopyFromBitmap(*loaded) != graphics::kOk)
            return nullptr;
    }
    auto image = MakeImage(*argb, Core::ColorSpaceDeviceGray::Get(), loaded->DpiX(), loaded->DpiY());
    ReadRows rows(*argb);
    if (!image || !rows.Locked())
        return nullptr;
    uint8_t* samples = image->GetSamples();
    const auto rowBytes = static_cast<std::size_t>(image->GetRowBytes());
    for (int32_t y = 0; y < argb->Height(); ++y) {
        const uint8_t* source = rows.Row(y);
        uint8_t* target = samples + std::size_t(y) * rowBytes;
        // 0xAARRGGBB in memory order: blue, green, red, alpha.
        for (int32_t x = 0; x < argb->Width(); ++x)
            target[x] = source[4 * x + 3];
    }
    return image;
}

// Decides whether LoadImage builds a soft mask at all.
bool HasAlpha(int32_t format)
{
    return format == graphics::kFormatArgb32 || format == graphics::kFormatPargb32;
}

// The smallest rectangle holding both.
Math::Rectangle Union(const Math::Rectangle& a, const Math::Rectangle& b)
{
    return Math::Rectangle(std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2));
}

Math::Rectangle QuadBounds(const Math::Tetragon& quad)
{
    // Taking the extremes over all four corners makes the result independent of their order, as
    // with rotated text.
    const float xs[] = {quad.p0.x, quad.p1.x, quad.p2.x, quad.p3.x};
    const float ys[] = {quad.p0.y, quad.p1.y, quad.p2.y, quad.p3.y};
    return Math::Rectangle(*std::min_element(std::begin(xs), std::end(xs)),
        *std::min_element(std::begin(ys), std::end(ys)), *std::max_element(std::begin(xs), std::end(xs)),
        *std::max_element(std::begin(ys), std::end(ys)));
}

// The placer's style from the layout's bits (0 italic, 1 bold).
int PlacerStyle(int bits)
{
    // The two numberings swap the single styles: 1 (italic) becomes 2 and 2 (bold) becomes 1,
    // while 0 and 3 stay as they are.
    const bool italic = (bits & 1) != 0;
    const bool bold = (bits & 2) != 0;
    return bold && italic ? 3 : italic ? 2 : bold ? 1 : 0;
}

} // namespace

EBookPageWriter::EBookPageWriter(std::shared_ptr<Core::Document> document, std::shared_ptr<EBookPageLayout> layout,
    const std::array<float, 4>& margins, bool fontsFailed)
    : document_(std::move(document)),
      placer_(document_),
      layout_(std::move(layout)),
      margins_(margins),
      fontsFailed_(fontsFailed)
{
}

PlacedRectangle EBookPageWriter::PlaceRectangle(const EBookFillRect& rect, float pageHeight,
    const std::array<float, 4>& margins)
{
    // The layout gives the top edge measured down, PDF wants the bottom edge measured up: page
    // height 800, y 100 and height 50 give 650.
    float bottom = std::round(pageHeight) - static_cast<float>(rect.height) - static_cast<float>(rect.y);
    float height = static_cast<float>(rect.height);
    // Only a rectangle taller than the page is cut to the margins. On an 800 high page with
    // margins of 20, y -200 and height 1500 give a bottom of -500, moved to 20, and a top of 1000,
    // moved to 780, so the height becomes 760. Smaller ones that stick out keep their size.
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
    if (!layout_ || !document_)
        return;
    const auto page = document_->Pages().GetDocumentPages().GetPage(pageIndex);
    if (!page || !page->GetPageObject())
        return;
    Core::PDFPage* object = page->GetPageObject();
    // With a user unit of 1 this is about 1.333 layout pixels to a page unit.
    displayScale_ = object->GetUserUnit() * kDisplayScale;
    page->EnsureLoaded();
    box_ = object->GetCropBox();
    // A crop box without width or height cannot place anything, so the media box takes over.
    if (box_.x2 - box_.x1 == 0 || box_.y2 - box_.y1 == 0)
        box_ = object->GetMediaBox();
    // The absolute value keeps the height positive even if the box's corners are swapped.
    height_ = std::fabs(box_.y2 - box_.y1);

    // Rectangles are inserted from the start of the content in layout order. PDF paints content in
    // sequence, so they lie beneath what the page already holds, and a later rectangle covers an
    // earlier one.
    std::size_t position = 0;
    for (const auto& rect : layout_->rects) {
        if (rect)
            WriteRectangle(page, *rect, position++);
    }
    for (const auto& line : layout_->lines) {
        if (line)
            WriteLine(pageIndex, *line);
    }
    page->SetModified(true);

    // Has to come after the lines, because WriteText moves box_.x2 out to the widest text block.
    // The margin is then added beyond that, and the five boxes are set alike so that none of them
    // cuts the text off.
    if (fontsFailed_) {
        // Text in the stand-in fonts runs wider than laid out: the page
        // grows to hold it.
        box_.x2 += margins_[2];
        const Math::Rectangle box(box_.x1, box_.y1, box_.x2, box_.y2);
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
    const PlacedRectangle placed = PlaceRectangle(rect, height_, margins_);
    Core::CElement_Graphics_State state;
    // Each colour byte is scaled to the range 0 to 1, so 0x55 becomes 85 / 255, about 0.33. The
    // alpha byte is not used.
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
    // The old line's state has to go first: a block index left over would make the first run
    // continue the previous line's block, and old positions would shift the links.
    lineBlock_ = -1;
    linePositions_.clear();
    lineNextPosition_ = 0;
    const auto page = document_->Pages().GetDocumentPages().GetPage(pageIndex);
    for (const auto& object : line.objects) {
        if (!object)
            continue;
        // The flag stays true until a run has obtained a block, so if the first run fails to open
        // one, the next run of the line tries again.
        if (object->type == 1)
            WriteText(pageIndex, static_cast<const EBookText&>(*object), lineBlock_ < 0);
        else if (object->type == 2 && page)
            WriteImage(page, static_cast<const EBookImage&>(*object));
    }
    // Links wait until all runs are written, since a joined link may span several of them and
    // needs their positions.
    if (page)
        WriteTextLinks(page, pageIndex, line);
}

void EBookPageWriter::WriteText(int pageIndex, const EBookText& text, bool firstOfLine)
{
    const auto page = document_->Pages().GetDocumentPages().GetPage(pageIndex);
    bool written = false;
    try {
        if (firstOfLine) {
            // Clears the look left by the previous line before the new one begins.
            placer_.family.clear();
            placer_.style = -1;
            placer_.size = 0;
            placer_.colour = {};
            // The y is flipped against the page height: 104 on an 800 high page becomes 696.
            placer_.BeginLine(pageIndex, Math::Point(static_cast<float>(text.x), height_ - static_cast<float>(text.y)));
            if (page && page->GetTextBlockCount() > 0) {
                // The line just begun is taken to be the page's last text block. Its index is kept
                // for the links.
                lineBlock_ = static_cast<int>(page->GetTextBlockCount()) - 1;
                page->GetTextBlock(page->GetTextBlockCount() - 1)->width = kLineBlockWidth;
            }
        }
        // A run needs both a family and a format to ask for its own font; otherwise the family is
        // emptied and the style set to -1, so the previous run's font does not carry over.
        if (!text.family.empty() && !text.format.empty()) {
            placer_.family = std::u16string(text.family.begin(), text.family.end());
            placer_.kind = text.format == "Type 1" || text.format == "CFF" ? 0 : 1;
            placer_.style = PlacerStyle(text.style);
        } else {
            placer_.family.clear();
            placer_.style = -1;
        }
        placer_.size = static_cast<float>(text.size);
        // The packed colour is split from its low byte up, so the link blue 0xFF0000FF is passed
        // as 255, 0, 0, 255.
        placer_.colour = {static_cast<std::uint8_t>(text.colour & 0xFF),
            static_cast<std::uint8_t>((text.colour >> 8) & 0xFF), static_cast<std::uint8_t>((text.colour >> 16) & 0xFF),
            static_cast<std::uint8_t>((text.colour >> 24) & 0xFF)};
        placer_.InsertText(text.text);
        // Reached only if InsertText did not throw. A failed run keeps written false and its
        // characters get -1 below, so that no link is measured over them. Written text "ab", a
        // line feed and "c" gets 0, 1, -1, 2.
        written = lineBlock_ >= 0;
    } catch (const std::exception&) {
        platform::IgnoreError("a run that cannot be placed is left off the page");
    }
    // Every character the placer wrote took one position of the block
    // (a word break for a space, a tab, a carriage return or a character no
    // font shows); a line feed takes none, nor does a run taken back.
    for (const char16_t c : text.text)
        linePositions_.push_back(written && c != u'\n' ? lineNextPosition_++ : -1);
    // With substitute fonts the text may run past the page's right edge; the widest reach is
    // remembered here and WritePage enlarges the page by it at the end.
    if (fontsFailed_ && page && page->GetTextBlockCount() > 0) {
        const Math::Rectangle bounds = page->GetTextBlock(page->GetTextBlockCount() - 1)->GetBoundingBox();
        box_.x2 = std::max(box_.x2, bounds.x2);
    }
}

std::shared_ptr<Core::XObjectImage> EBookPageWriter::LoadImage(const std::string& path)
{
    try {
        const std::shared_ptr<graphics::Bitmap> loaded = graphics::Bitmap::LoadFromFile(path);
        if (!loaded)
            return nullptr;
        auto colour = ColourImage(*loaded);
        if (!colour)
            return nullptr;
        auto xobject = std::make_shared<Core::XObjectImage>(std::move(colour));
        if (HasAlpha(loaded->Format())) {
            // If the alpha cannot be read, the picture is still used, just without a mask.
            if (auto alpha = AlphaImage(loaded))
                xobject->SetSoftMask(std::make_shared<Core::XObjectImage>(std::move(alpha)));
        }
        return xobject;
    } catch (const std::exception&) {
        // Out of memory for a large picture, among others: the page goes on
        // without it.
        platform::IgnoreError("an image that cannot be converted is left off the page");
        return nullptr;
    }
}

// Places the image in two steps: a matrix that gives it the right size and direction, then a shift
// worked out from the box it really covers. An image that cannot be loaded is left out together
// with its link.
void EBookPageWriter::WriteImage(const std::shared_ptr<Core::Page>& page, const EBookImage& image)
{
    std::string path;
    charsetkit::Utf16ToPath(image.path, &path);
    const auto xobject = LoadImage(path);
    if (!xobject)
        return;
    // The image's unit square, flipped to the screen's downward y, sized to
    // its layout pixels and taken back through the page's display matrix.
    const float scale = displayScale_;
    const Math::Matrix flip(1, 0, 0, -1, 0, 0);
    const Math::Matrix size(static_cast<float>(image.width), 0, 0, static_cast<float>(image.height), 0, 0);
    const Math::Matrix display(scale, 0, 0, -scale, -box_.x1 * scale, box_.y2 * scale);
    // The inverse display matrix turns pixels back into page units, so at user unit 1 an image of
    // 200 by 100 pixels covers about 150 by 75 units.
    const Math::Matrix placed = flip * size * display.GetInverse();
    Math::Rectangle bounds;
    {
        Core::SequenceWriteLock content(page);
        if (!content.Get() || !page->GetResources())
            return;
        Core::CElement_Graphics_State state;
        state.matrix = placed;
        auto element =
            std::make_shared<Core::RasterImage>(page->GetResources()->GetResourceName(xobject), state, xobject);
        // Added before it is moved; the element's matrix is corrected in place below, still under
        // the write lock.
        content->Add(element);
        // The top-left corner goes where the layout put it, measured down
        // from the page top.
        const Math::Rectangle box = element->GetBBox();
        // Before the shift the image stands on the top edge of the page box. Moving it down by its
        // own height plus y brings its top to y below that edge: 75 high with y 72 moves down by
        // 147.
        const Math::Matrix shift(1, 0, 0, 1, static_cast<float>(image.x) - box.x1,
            -(static_cast<float>(image.y) + std::fabs(box.y2 - box.y1)));
        element->GetMatrix() = placed * shift;
        // Measured again after the move, so that the link covers the final place.
        bounds = element->GetBBox();
    }
    if (image.link)
        MakeLink(page, bounds, *image.link);
}

// Turns each link's character range into positions in the line's text block, measures those
// characters on the page and puts one annotation over their joint box. It needs the state
// WriteText left for this very line.
void EBookPageWriter::WriteTextLinks(const std::shared_ptr<Core::Page>& page, int pageIndex, const EBookPageLine& line)
{
    if (lineBlock_ < 0 || static_cast<std::size_t>(lineBlock_) >= page->GetTextBlockCount())
        return;
    for (const auto& link : line.links) {
        // Links on images are made by WriteImage, which knows the picture's box.
        if (!link || link->owner != kOwnerText)
            continue;
        // The range is clamped to the characters recorded for the line, and those without a
        // position drop out. With positions 0, 1, -1, 2 a link from 1 to 4 measures positions 1
        // and 2.
        const int first = std::max(link->start, 0);
        const int end = std::min(link->end, static_cast<int>(linePositions_.size()));
        std::vector<int> positions;
        for (int i = first; i < end; ++i) {
            if (linePositions_[static_cast<std::size_t>(i)] >= 0)
                positions.push_back(linePositions_[static_cast<std::size_t>(i)]);
        }
        if (positions.empty())
            continue;
        std::optional<Math::Rectangle> rect;
        try {
            Core::CharIterator at(&document_->Pages().GetDocumentPages(), pageIndex, lineBlock_);
            // Positions were handed out in rising order, so the iterator moves only forward and
            // one pass serves the whole link.
            int position = 0;
            for (const int wanted : positions) {
                for (; position < wanted && !at.IsAtEnd(); ++position)
                    at.Increment();
                // Past the end of this line's block the characters belong to other text; what was
                // measured so far is kept.
                if (at.IsAtEnd() || at.GetBlockIndex() != lineBlock_)
                    break;
                const Math::Rectangle box = QuadBounds(at.GetCharQuad());
                rect = rect ? Union(*rect, box) : box;
            }
        } catch (const std::exception&) {
            platform::IgnoreError("a link whose characters cannot be measured is left out");
        }
        // A link of no extent makes no annotation; the line's later links
        // are still written.
        if (!rect || rect->x2 - rect->x1 < kEmptyExtent || rect->y2 - rect->y1 < kEmptyExtent)
            continue;
        MakeLink(page, *rect, *link);
    }
}

// Builds the action first, then the annotation that carries it. A link whose type is neither
// internal nor external returns before anything is added to the page.
void EBookPageWriter::MakeLink(const std::shared_ptr<Core::Page>& page, const Math::Rectangle& rect,
    const EBookLink& link)
{
    Core::CPDF_Root* catalog = document_->GetRoot();
    auto action = std::make_shared<Core::PDFActionTree>(catalog);
    if (link.type == kLinkExternal) {
        action->AddNode(action->GetTree().GetRoot(),
            std::make_shared<Core::PDFActionURI>(catalog, EncodeUri(link.uri)));
    } else if (link.type == kLinkInternal) {
        // The target page by its number: the parts are joined in page order,
        // so the number is the page's index in the joined document.
        auto destination = std::make_shared<Core::CPDF_Destination>();
        destination->SetPageIndex(link.page);
        destination->SetFitType(Core::CPDF_Destination::XYZ);
        // The target opens at the top left corner of the box of the page being written, at zoom 1.
        destination->SetParameter(Core::CPDF_Destination::Left, box_.x1);
        destination->SetParameter(Core::CPDF_Destination::Top, box_.y2);
        destination->SetParameter(Core::CPDF_Destination::Zoom, 1);
        action->AddNode(action->GetTree().GetRoot(), std::make_shared<Core::PDFActionGoTo>(catalog, destination));
    } else {
        return;
    }
    auto annotation = std::make_shared<Core::LinkAnnotation>(document_->GetRepository().get(), catalog);
    annotation->SetRect(rect);
    // A border of width zero draws no frame around the link.
    annotation->SetBorderStyle(std::make_shared<Core::BorderStyle>(0.0f), false);
    annotation->SetAction(action, false);
    annotation->Touch();
    // The rectangle, border and action are set before this, so the appearance is built from their
    // final values.
    annotation->RebuildAppearance();
    Core::AnnotationsManager& annotations = page->GetAnnotations();
    annotations.InsertAnnotation(annotation, Core::AnnotationList::Links, -1);
    page->SetModified(true);
}

// Meant for the joined document, where page numbers match page indexes. Returns how many link
// annotations changed, not how many destinations, so one with two rewritten actions counts once.
int EBookPageWriter::LinkPagesByReference(Core::Document& document)
{
    const Core::DocumentPages& pages = document.Pages().GetDocumentPages();
    const auto count = static_cast<int32_t>(pages.size());
    // Names the page's object in place of its number; true when it did.
    const auto byReference = [&](Core::CPDF_Destination* destination) {
        // Destinations not given by number are left alone, as are numbers outside the document or
        // without a page object.
        if (!destination || !destination->IsByNumber())
            return false;
        const int32_t index = destination->GetPageIndex();
        const auto target = index >= 0 && index < count ? pages.GetPageWithoutLoad(index) : nullptr;
        if (!target || !target->GetPageObject())
            return false;
        destination->SetPageReference(&target->GetPageObject()->GetReference());
        return true;
    };
    int changed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto page = pages.GetPageWithoutLoad(i);
        if (!page)
            continue;
        for (const auto& annotation : page->GetAnnotations().GetLinks()) {
            auto* link = dynamic_cast<Core::LinkAnnotation*>(annotation.get());
            // Deleted links are neither changed nor counted.
            if (!link || link->IsDeleted())
                continue;
            bool relinked = false;
            if (const auto tree = link->GetActionTree()) {
                // Goes through the actions directly below the root; actions nested deeper are not
                // visited.
                for (auto* node = tree->GetTree().GetRoot().firstChild; node; node = node->next) {
                    auto* goTo = dynamic_cast<Core::PDFActionGoTo*>(node->value.get());
                    // byReference stands on the left of the || so that it runs for every action;
                    // on the right it would be skipped after the first success.
                    relinked = (goTo && byReference(goTo->GetDestination().get())) || relinked;
                }
                if (relinked)
                    link->SetAction(tree, false);
            } else if (const auto destination = link->GetDest(); byReference(destination.get())) {
                link->SetDest(destination);
                relinked = true;
            }
            changed += relinked ? 1 : 0;
        }
    }
    return changed;
}

// Percent-encodes the UTF-8 bytes that are not visible ASCII: a space becomes %20 and U+00E9
// becomes %C3%A9. The percent sign passes unchanged, so a URI that is already encoded is not
// encoded twice.
std::string EBookPageWriter::EncodeUri(const std::u16string& uri)
{
    std::string utf8;
    charsetkit::Utf16ToUtf8(uri, &utf8);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up would be negative and give a wrong index into
        // kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            out += c;
            continue;
        }
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

} // namespace EBook
