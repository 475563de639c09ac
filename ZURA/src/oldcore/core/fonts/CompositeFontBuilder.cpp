/*
 * Builds the PDF objects that describe an installed font face as a CID-keyed font: program stream,
 * widths, descriptor and CID font dictionary. GetSingleFaceProgram first reduces the file's bytes
 * to one face, and the tag of that program tells CFF from TrueType outlines. The outline kind then
 * travels as a FontProgramEntry, and the stream, the descriptor key and the CID font subtype must
 * all agree with it. Nothing is kept between calls; results live in the returned objects and in
 * the PDFFile they are added to.
 */
#include "fonts/CompositeFontBuilder.h"

#include "base/Core_Exception.h"
#include "base/Limits.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "fonts/FontSubset.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/ToUnicodeWriter.h"
#include "fonts/Type0FontResource.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace Core {

namespace {

// OS/2 fsType bits.
constexpr std::uint16_t kRestrictedLicence = 0x0002;
constexpr std::uint16_t kNoSubsetting = 0x0100;
constexpr std::uint16_t kBitmapOnly = 0x0200;

// Reads the first four bytes most significant first, the byte order of sfnt files. Shorter input
// gives 0, which equals none of the tags below.
std::uint32_t ReadTag(const std::string& program)
{
    if (program.size() < 4)
        return 0;
    std::uint32_t tag = 0;
    for (int i = 0; i < 4; ++i)
        tag = tag << 8 | static_cast<unsigned char>(program[static_cast<std::size_t>(i)]);
    return tag;
}

constexpr std::uint32_t kTrueTypeTag = 0x00010000;
constexpr std::uint32_t kAppleTrueTypeTag = 0x74727565; // "true"
constexpr std::uint32_t kCffTag = 0x4F54544F;           // "OTTO"
constexpr std::uint32_t kCollectionTag = 0x74746366;    // "ttcf"

// A font-unit value of the face in thousandths of an em: the factor is
// computed in single precision and the product truncated toward zero.
int ToThousandthsOfEm(const FreeTypeFace& face, int value)
{
    // With 2048 units per em, 1901 becomes 928 (from 928.2) and -483 becomes -235 (from -235.8).
    // The check keeps a face without a usable em size from dividing by zero.
    const int unitsPerEm = face.GetUnitsPerEm();
    if (unitsPerEm <= 0)
        return 0;
    const float factor = 1000.0f / static_cast<float>(unitsPerEm);
    return static_cast<int>(factor * static_cast<float>(value));
}

std::shared_ptr<PDFObjectDictionary> BuildCidFont(PDFFile& file, const char* subtype, const std::string& name,
    const std::string* program, const FreeTypeFace& face, FontProgramEntry entry)
{
    auto font = std::make_shared<PDFObjectDictionary>();
    font->Set("Type", PDFObjectName("Font"));
    font->Set("Subtype", PDFObjectName(subtype));
    font->Set("BaseFont", PDFObjectName(name));
    font->Set("CIDSystemInfo", *BuildIdentityCidSystemInfo());
    // The program is added to the file before the descriptor is built, since the descriptor needs
    // its reference. The reference stays null when there is no program.
    std::shared_ptr<PDFObjectReference> programReference;
    if (program)
        programReference = file.AddObject(MakeFontProgramStream(*program, entry));
    font->Set("FontDescriptor", *BuildFontDescriptor(face, programReference.get(), name, entry));
    font->Set("W", *file.AddObject(BuildCidWidths(face)));
    return font;
}

} // namespace

std::string ReadWholeFile(const std::string& path)
{
    // Opening at the end lets tellg report the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw CFont_Exception(ECE_FileAccessFailed, "Cannot open the font file " + path);
    const std::streamoff size = in.tellg();
    // Checked before the allocation, so an oversized file never reserves memory; a failed tellg
    // gives -1 and is caught here too.
    if (size < 0 || size > Limits::kMaxInstalledFontFileBytes)
        throw CFont_Exception(ECE_FileAccessFailed, "Cannot read the font file " + path);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // A file that became shorter after it was measured fails here instead of returning zero
    // padding.
    if (!in.read(bytes.data(), size))
        throw CFont_Exception(ECE_FileAccessFailed, "Cannot read the font file " + path);
    return bytes;
}

std::optional<std::string> GetSingleFaceProgram(const std::string& bytes, unsigned faceIndex)
{
    const std::uint32_t tag = ReadTag(bytes);
    if (tag == kTrueTypeTag || tag == kAppleTrueTypeTag || tag == kCffTag) {
        // A file that is not a collection holds one face, so index 0 alone is valid.
        if (faceIndex != 0)
            return std::nullopt;
        return bytes;
    }
    if (tag != kCollectionTag)
        return std::nullopt;
    // Every glyph of the face stays at its own index: the font's codes are
    // glyph indices of the installed face.
    return ExtractFontFace(bytes, faceIndex);
}

// Expects a program of a single face: a collection starts with "ttcf" and gives false whatever
// outlines its faces have.
bool HasCffOutlines(const std::string& program)
{
    return ReadTag(program) == kCffTag;
}

// Either bit is enough to refuse: 0x0004 passes, 0x0204 does not.
bool AllowsEmbedding(std::uint16_t fsType)
{
    return (fsType & (kRestrictedLicence | kBitmapOnly)) == 0;
}

// Independent of AllowsEmbedding, so callers need both answers: 0x0100 allows embedding but not
// subsetting.
bool AllowsSubsetting(std::uint16_t fsType)
{
    return (fsType & kNoSubsetting) == 0;
}

std::string GetBaseFontName(const FreeTypeFace& face)
{
    // The literal is only a converter here, from the name to text string bytes.
    PDFObjectLiteral name("");
    name.SetTextString(face.GetNames().GetPostScriptName());
    return name.GetBytes();
}

std::shared_ptr<PDFObjectStream> MakeDecodedStream(const std::string& bytes)
{
    auto stream = std::make_shared<PDFObjectStream>(bytes);
    stream->SetLoadState(ESLS_Decoded);
    // Nothing on disk to read it from again.
    stream->SetMemoryResident(true);
    return stream;
}

std::shared_ptr<PDFObjectStream> MakeFontProgramStream(const std::string& program, FontProgramEntry entry)
{
    std::shared_ptr<PDFObjectStream> stream = MakeDecodedStream(program);
    // Length1 is the size of the program before compression, not of the stream as saved.
    stream->SetEntry("Length1", PDFObjectInt(static_cast<int64_t>(program.size())));
    // FontFile3 can hold several program formats, so the stream has to name its own; FontFile2
    // needs no such entry.
    if (entry == FontProgramEntry::FontFile3)
        stream->SetEntry("Subtype", PDFObjectName("OpenType"));
    return stream;
}

std::unique_ptr<PDFObject> StoreFontObject(PDFFile& file, Resource& font,
    const std::shared_ptr<PDFObjectDictionary>& dictionary)
{
    // Updating under the same object number keeps references elsewhere in the document pointing at
    // this font.
    if (const PDFObjectReference* reference = font.GetReference()) {
        file.UpdateObject(static_cast<int32_t>(reference->GetNumber()), dictionary);
        return std::unique_ptr<PDFObject>(reference->Clone());
    }
    const std::shared_ptr<PDFObjectReference> added = file.AddObject(dictionary);
    // With the reference remembered, storing the same font again takes the update branch instead
    // of adding a second object.
    font.SetReference(*added);
    return std::unique_ptr<PDFObject>(added->Clone());
}

std::shared_ptr<PDFObjectDictionary> BuildIdentityCidSystemInfo()
{
    auto info = std::make_shared<PDFObjectDictionary>();
    info->Set("Registry", PDFObjectLiteral("Adobe"));
    info->Set("Ordering", PDFObjectLiteral("Identity"));
    info->Set("Supplement", PDFObjectInt(0));
    return info;
}

// Glyphs 3, 4 and 7 with advances 500, 600 and 250 give [3 [500 600] 7 [250]]. A run ends as soon
// as a glyph is not the one after its predecessor. A face without advances gives an empty array.
std::shared_ptr<PDFObjectArray> BuildCidWidths(const FreeTypeFace& face)
{
    auto widths = std::make_shared<PDFObjectArray>();
    std::unique_ptr<PDFObjectArray> run;
    int next = -1;
    for (const auto& [glyph, advance] : face.GetGlyphAdvances()) {
        if (!run || glyph != next) {
            if (run)
                widths->Adopt(std::move(run));
            widths->Add(PDFObjectInt(glyph));
            run = std::make_unique<PDFObjectArray>();
        }
        run->Add(PDFObjectInt(static_cast<int64_t>(advance)));
        next = glyph + 1;
    }
    // The loop closes a run only when another starts, so the last one is still open here.
    if (run)
        widths->Adopt(std::move(run));
    return widths;
}

std::shared_ptr<PDFObjectDictionary> BuildFontDescriptor(const FreeTypeFace& face, const PDFObjectReference* program,
    const std::string& name, FontProgramEntry entry)
{
    auto descriptor = std::make_shared<PDFObjectDictionary>();
    descriptor->Set("Type", PDFObjectName("FontDescriptor"));
    descriptor->Set("FontName", PDFObjectName(name));
    PDFObjectLiteral family("");
    family.SetTextString(face.GetNames().GetFamily());
    descriptor->Set("FontFamily", family);
    // The PDF descriptor flags: 4 is Symbolic, 2 Serif and 65536 AllCap. Each is added at most
    // once, so addition acts as a bitwise or: a serif, all-capital TrueType face gets 65542.
    int flags = 4;
    if (face.IsSerif())
        flags += 2;
    if (entry == FontProgramEntry::FontFile2 && face.IsAllCap())
        flags += 65536;
    descriptor->Set("Flags", PDFObjectInt(flags));
    const Math::Rectangle box = face.GetBBox();
    auto bbox = std::make_unique<PDFObjectArray>();
    // The cast drops fractions toward zero, so -12.7 is written as -12.
    for (float value : {box.x1, box.y1, box.x2, box.y2})
        bbox->Add(PDFObjectInt(static_cast<int64_t>(value)));
    descriptor->Adopt("FontBBox", std::move(bbox));
    descriptor->Set("ItalicAngle", PDFObjectInt(0));
    // The scaled ascender is used twice, as Ascent and as CapHeight.
    const int ascent = ToThousandthsOfEm(face, face.GetAscender());
    descriptor->Set("Ascent", PDFObjectInt(ascent));
    descriptor->Set("Descent", PDFObjectInt(ToThousandthsOfEm(face, face.GetDescender())));
    descriptor->Set("CapHeight", PDFObjectInt(ascent));
    descriptor->Set("StemV", PDFObjectInt(1000));
    // The key must match the kind of program in the stream. Without a program neither key is
    // written.
    if (program)
        descriptor->Set(entry == FontProgramEntry::FontFile2 ? "FontFile2" : "FontFile3", *program);
    return descriptor;
}

// Fixes the pairing of subtype and descriptor key for TrueType outlines, so callers cannot mix
// them.
std::shared_ptr<PDFObjectDictionary> BuildCidFontType2(PDFFile& file, const std::string& name,
    const std::string* program, const FreeTypeFace& face)
{
    return BuildCidFont(file, "CIDFontType2", name, program, face, FontProgramEntry::FontFile2);
}

// The counterpart for CFF outlines; FontFile3 also makes the program stream carry its OpenType
// subtype.
std::shared_ptr<PDFObjectDictionary> BuildCidFontType0(PDFFile& file, const std::string& name,
    const std::string* program, const FreeTypeFace& face)
{
    return BuildCidFont(file, "CIDFontType0", name, program, face, FontProgramEntry::FontFile3);
}

} // namespace Core
