/*
 * Writes pictures and vector drawings as VML shapes into the body stream. An Init function fills a
 * VmlShape with position, size and colours, and a Write function puts it out as a v:shape element.
 * Image bytes take one of two ways: in docx they become a media file of the package, named by a
 * relationship id, and in the 2003 dialect they stand in the body as base64, named by a wordml
 * address. Vector segments are first gathered in a VectorGraphics, whose bounds give the shape its
 * size. A writer that meets a stream failure rewinds to where its element began, so no half
 * element stays behind.
 */
#include "docx/PictureWriter.h"

#include "converter/PathFunctions.h"
#include "docx/FileLocker.h"
#include "docx/MainStream.h"
#include "docx/OpenXMLDocument.h"
#include "docx/WordErrors.h"
#include "docx/XmlText.h"

#include <charsetkit/Paths.h>
#include <platform/IgnoreError.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace Converter::WordConverter {

namespace {

const VmlKeys kImageAttributeKeys = {
    u"id", u"strokeweight", u"src", u"stroked", u"filled", u"fillcolor", u"strokecolor", u"href"};
const VmlKeys kImageStyleKeys = {u"mso-position-horizontal-relative", u"mso-position-vertical-relative", u"rotation",
    u"position", u"left", u"top", u"width", u"height", u"flip", u"z-index"};
const VmlKeys kStrokeKeys = {u"opacity", u"joinstyle", u"miterlimit", u"dashstyle", u"endcap"};

// The element from "<name " to its v:stroke child; the caller closes it.
void WriteImageOpening(VmlShape& shape, const char16_t* name)
{
    Common::Utf16Stream& out = *shape.out;
    out << u"<" << name << u" " << WriteAttributes(shape.attributes, kImageAttributeKeys)
        << WriteStyle(shape, kImageStyleKeys) << u">\n";
    // Fill and stroke share the one opacity attribute, so each value is set right before its own
    // element is written. Setting both up front would give the two elements the same opacity.
    shape.attributes.SetOpacity(shape.fillOpacity);
    out << u"<v:fill " << WriteAttributes(shape.attributes, {u"opacity"}) << u"/>\n";
    shape.attributes.SetOpacity(shape.strokeOpacity);
    out << u"<v:stroke " << WriteAttributes(shape.attributes, kStrokeKeys) << u"/>\n";
}

std::u16string FileNameOf(const std::u16string& path)
{
    // Both kinds of slash count as separators, and a path without one is returned whole.
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string ExtensionOf(const std::u16string& path)
{
    // Cutting the name out first keeps a dot in a folder name from counting: /tmp/v1.2/scan has no
    // extension, while /tmp/scan.png gives .png with its dot.
    const std::u16string name = FileNameOf(path);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}

void RemoveFile(const std::u16string& path)
{
    // The error is taken and dropped, so a file that is already gone does no harm.
    std::error_code error;
    std::filesystem::remove(charsetkit::NativePath(path), error);
}

} // namespace

// Each three bytes become four characters of six bits. A rest of one or two bytes becomes two or
// three characters, and the padding signs are left to the caller.
std::u16string EncodeBase64Unpadded(const uint8_t* data, size_t size)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::u16string text;
    // Rounded up to whole groups: 4 bytes reserve 8 characters, 6 for the text and 2 that leave
    // room for the padding.
    text.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t group = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += static_cast<char16_t>(kAlphabet[(group >> shift) & 63]);
    }
    const size_t rest = size - i;
    if (rest == 0)
        return text;
    // The bits after the data are filled with ones, not zeros.
    uint32_t group = uint32_t(data[i]) << 16;
    if (rest == 2)
        group |= uint32_t(data[i + 1]) << 8;
    // For the single byte 0x4D dataBits is 8, and the lower 16 bits are set, which gives 0x4DFFFF.
    // Its first two groups of six bits are 19 and 31, so the text is Tf. A decoder drops the extra
    // bits and gets the same byte back.
    const int dataBits = static_cast<int>(rest) * 8;
    group |= (1u << (24 - dataBits)) - 1;
    const int characters = static_cast<int>(rest) + 1;
    for (int k = 0; k < characters; ++k)
        text += static_cast<char16_t>(kAlphabet[(group >> (18 - 6 * k)) & 63]);
    return text;
}

void InitImageShape(VmlShape& shape, const ObjectFrame& placement, int32_t zIndex, const LinkPtr& link)
{
    if (link)
        shape.attributes.SetHref(ToXmlText(link->target));
    shape.attributes[u"filled"] = u"false";
    // A picture gets neither an outline nor a background. The opacities below are still set,
    // because WriteImageOpening writes both for every image.
    shape.attributes[u"stroked"] = u"false";
    shape.fillOpacity = 1;
    shape.strokeOpacity = 1;
    shape.style.SetPagePosition();
    shape.style.SetZIndex(zIndex);
    // Flipping both axes amounts to a half turn.
    if (placement.mirrored) {
        shape.flipX = true;
        shape.flipY = true;
    }
    if (placement.angle != 0)
        shape.style.SetRotation(placement.angle);
    // The offset comes from x1 and y2, and the size from absolute differences, so the order of the
    // corners does not matter for it. With x1 10, x2 110, y1 50 and y2 20 the picture lies at 10,
    // 20 and measures 100 by 30.
    const Math::Rectangle& r = placement.rect;
    shape.style.SetOffset(r.x1, r.y2);
    shape.style.SetSize(std::fabs(r.x2 - r.x1), std::fabs(r.y2 - r.y1));
}

// The 2003 form of an image: the source must be the name under which a w:binData element was
// written before.
bool WriteImageElement(VmlShape& shape)
{
    Common::Utf16Stream& out = *shape.out;
    const uint64_t start = out.Tell();
    try {
        // A picture shape with its image data, as Word writes it: readers
        // of the 2003 dialect (LibreOffice's "MS Word 2003 XML" filter)
        // take pictures from v:imagedata only.
        const std::u16string* found = shape.attributes.Find(u"src");
        // The source is copied out before the Erase, which removes the entry found points to.
        // Erasing it keeps src off the v:shape tag, since that tag's key list includes it.
        const std::u16string source = found ? *found : std::u16string();
        shape.attributes.Erase(u"src");
        WriteImageOpening(shape, u"v:shape");
        out << u"<v:imagedata src=\"" << source << u"\"/>\n";
        out << u"</v:shape>\n\n";
        return true;
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("an image the stream refuses is left out and answered as not written");
        out.RewindTo(start);
        return false;
    }
}

// The docx form of an image: it names the picture by relationship id, using the r prefix declared
// in the prolog. The answer tells the caller whether the picture is in use and has to be recorded
// with AddMedia.
bool WriteImageShape(VmlShape& shape, const std::u16string& relationshipId)
{
    Common::Utf16Stream& out = *shape.out;
    const uint64_t start = out.Tell();
    try {
        WriteImageOpening(shape, u"v:shape");
        out << u"<v:imagedata r:id=\"" << relationshipId << u"\"/>\n";
        out << u"</v:shape>\n\n";
        return true;
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("an image the stream refuses is left out and answered as not written");
        out.RewindTo(start);
        return false;
    }
}

bool WriteBinDataFromMemory(Common::Utf16Stream& out, const std::u16string& name, const uint8_t* data, size_t size)
{
    const uint64_t start = out.Tell();
    try {
        // Padded to whole groups of four: a decoder that takes base64 by the
        // book stops at a group cut short.
        std::u16string encoded = EncodeBase64Unpadded(data, size);
        // Six characters get two signs and seven get one; the outer remainder turns 4 into 0 for
        // text that already has whole groups.
        encoded.append((4 - encoded.size() % 4) % 4, u'=');
        out << u"<w:binData w:name=\"wordml://" << name << u"\">" << encoded << u"</w:binData>\n";
        return true;
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("picture data the stream refuses is answered as not written, so no image names it");
        out.RewindTo(start);
        return false;
    }
}

bool WriteBinDataFromFile(Common::Utf16Stream& out, const std::u16string& path, const std::u16string& name)
{
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::exists(file, error))
        return false;
    std::vector<uint8_t> bytes;
    // Binary mode matters on Windows, where text mode would change line ends inside the picture
    // data.
    std::ifstream input(file, std::ios::in | std::ios::binary);
    input.exceptions(std::ios::badbit);
    if (input.is_open())
        bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    return WriteBinDataFromMemory(out, name, bytes.data(), bytes.size());
}

void WriteRasterImage(Common::Utf16Stream& out, GlobalContext& context, const uint8_t* data, size_t size,
    const ObjectFrame& placement, int32_t zIndex, const LinkPtr& link)
{
    VmlShape shape(out);
    InitImageShape(shape, placement, zIndex, link);
    if (context.docx) {
        if (!context.package)
            return;
        const OpenXMLDocument::MediaName media = context.package->GetMediaName(u".jpeg");
        // The bytes are written as they come, with no conversion, so they must already be JPEG
        // data to match the name.
        std::ofstream file(charsetkit::NativePath(media.path), std::ios::out | std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Without the flush a full disk could go unnoticed, because the last bytes might still sit
        // in the buffer when the state is tested.
        file.flush();
        if (!file)
            throw CriticalPageException();
        // The picture is recorded only once its shape is in the body. If the shape is refused, the
        // number stays free, and the next picture takes the same name and overwrites the file.
        if (WriteImageShape(shape, media.relationshipId))
            context.package->AddMedia(media);
        return;
    }
    // Only the file name of the temporary path is used, as a name for the data; the bytes go
    // straight from memory into the body.
    const std::u16string name = FileNameOf(MakeTempFilePath(GetWorkingFolder(), u"jpg"));
    if (WriteBinDataFromMemory(out, name, data, size)) {
        shape.attributes.SetImageSource(name);
        WriteImageElement(shape);
    }
}

// Takes over the picture file at path: once it has been handled, the file is unlocked and deleted,
// so a caller must not use it afterwards. A failed copy into the package leaves it in place.
void WriteImageFile(Common::Utf16Stream& out, GlobalContext& context, const std::u16string& path,
    const ObjectFrame& placement, int32_t zIndex, const LinkPtr& link)
{
    VmlShape shape(out);
    InitImageShape(shape, placement, zIndex, link);
    // The lock goes before the file, because a file that is still held may refuse to be deleted.
    const auto consume = [&context](const std::u16string& file) {
        if (context.locker)
            context.locker->Unlock(file);
        RemoveFile(file);
    };
    if (context.docx) {
        if (!context.package)
            return;
        const OpenXMLDocument::MediaName media = context.package->GetMediaName(ExtensionOf(path));
        // Locking may already create the target file, which is why the copy below has to be
        // allowed to overwrite.
        if (context.locker)
            context.locker->CreateAndLock(media.path);
        std::error_code error;
        std::filesystem::copy_file(charsetkit::NativePath(path), charsetkit::NativePath(media.path),
            std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            // No empty image part: the media file goes, no shape names it,
            // and the picture stays held until the locker lets go.
            consume(media.path);
            return;
        }
        if (WriteImageShape(shape, media.relationshipId))
            context.package->AddMedia(media);
        // For a written picture AddMedia has by now locked the file with the package's own locker,
        // so there is no gap between the two locks.
        if (context.locker)
            context.locker->Unlock(media.path);
        consume(path);
        return;
    }
    const std::u16string name = FileNameOf(path);
    if (WriteBinDataFromFile(out, path, name)) {
        shape.attributes.SetImageSource(name);
        WriteImageElement(shape);
    }
    consume(path);
}

void InitVectorShape(VmlShape& shape, const GraphicsParametrs& parameters, int32_t zIndex, const LinkPtr& link)
{
    shape.attributes.SetStrokeWeight(parameters.strokeWidth);
    shape.attributes.SetMiterLimit(parameters.miterLimit);
    if (link)
        shape.attributes.SetHref(ToXmlText(link->target));
    static const char16_t* const kCaps[] = {u"flat", u"round", u"square"};
    // The numbers follow the PDF line cap styles: 0 butt, 1 round, 2 projecting square. A value
    // outside the table leaves the attribute unset, and the test also keeps the index within the
    // array.
    if (parameters.lineCap >= 0 && parameters.lineCap <= 2)
        shape.attributes[u"endcap"] = kCaps[parameters.lineCap];
    static const char16_t* const kJoins[] = {u"miter", u"round", u"bevel"};
    // The join styles follow PDF as well: 0 miter, 1 round, 2 bevel.
    if (parameters.lineJoin >= 0 && parameters.lineJoin <= 2)
        shape.attributes[u"joinstyle"] = kJoins[parameters.lineJoin];
    shape.style.SetPagePosition();
    // Kinds 1 and 2 only stroke, 3 and 4 only fill, 5 to 8 do both, and any other value does
    // neither.
    const int kind = parameters.paintingKind;
    shape.attributes.SetFill(kind >= 3 && kind <= 8);
    if (parameters.fillColor)
        shape.attributes.SetFillColor(*parameters.fillColor);
    shape.attributes.SetStroke(kind == 1 || kind == 2 || (kind >= 5 && kind <= 8));
    if (parameters.strokeColor)
        shape.attributes.SetStrokeColor(*parameters.strokeColor);
    shape.strokeOpacity = parameters.strokeOpacity;
    shape.fillOpacity = parameters.fillOpacity;
    // Only the number of dash entries counts, not their lengths: an array of 3 and 2 becomes dash,
    // one of 6, 2, 1 and 2 becomes dashdot, and an empty one leaves the line solid.
    const size_t dashes = parameters.dashArray.size();
    if (dashes == 1 || dashes == 2)
        shape.attributes[u"dashstyle"] = u"dash";
    else if (dashes >= 3)
        shape.attributes[u"dashstyle"] = u"dashdot";
    shape.style.SetZIndex(zIndex);
}

void WriteVectorImage(Common::Utf16Stream& out, const PathList& segments, int32_t zIndex,
    const GraphicsParametrs& parameters, const LinkPtr& link)
{
    VectorGraphics builder;
    VmlShape shape(out);
    InitVectorShape(shape, parameters, zIndex, link);
    // Every segment has to reach the builder before WriteShape, because the size and origin of the
    // shape come from the bounds of the whole path.
    for (const auto& segment : segments)
        segment->Accept(builder);
    builder.WriteShape(shape);
}

} // namespace Converter::WordConverter

namespace Converter {

void VectorGraphics::WriteShape(WordConverter::VmlShape& description)
{
    using namespace WordConverter;
    if (!hasContent_)
        return;
    // In a VML path the letter e marks the end.
    path_ << "e ";
    const float width = maxX_ - minX_;
    const float height = maxY_ - minY_;
    // The coordinate space has the same extent and origin as the shape itself, so path points are
    // used unscaled. Bounds of 10 to 60 across and 20 to 50 down give a size of 50 by 30 at 10,
    // 20, and the path point 10, 20 falls on the shape's top left corner.
    description.attributes.SetCoordSize(width, height);
    description.attributes.SetCoordOrigin(minX_, minY_);
    description.style.SetSize(width, height);
    description.style.SetOffset(minX_, minY_);
    Common::Utf16Stream& out = *description.out;
    const uint64_t start = out.Tell();
    try {
        out << u"<v:shape "
            << WriteAttributes(description.attributes,
                   {u"id", u"strokeweight", u"stroked", u"filled", u"fillcolor", u"strokecolor", u"coordorigin",
                       u"coordsize", u"href"})
            << WriteStyle(description,
                   {u"mso-position-horizontal-relative", u"mso-position-vertical-relative", u"z-index", u"rotation",
                       u"position", u"width", u"height", u"left", u"top"})
            << u">\n";
        // As with images, one opacity attribute serves fill and stroke in turn, so the order of
        // these statements matters.
        description.attributes.SetOpacity(description.fillOpacity);
        out << u"<v:fill " << WriteAttributes(description.attributes, {u"opacity"}) << u"/>\n";
        description.attributes.SetOpacity(description.strokeOpacity);
        out << u"<v:stroke "
            << WriteAttributes(description.attributes,
                   {u"opacity", u"joinstyle", u"miterlimit", u"dashstyle", u"endcap"})
            << u"/>\n";
        out << u"<v:path v=\"" << PathText() << u"\"/>\n";
        out << u"</v:shape>\n";
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("a drawing the stream refuses is left out; what follows overwrites its start");
        out.RewindTo(start);
        return;
    }
    // After a written shape a second call puts out nothing until new content arrives.
    hasContent_ = false;
}

} // namespace Converter
