// The objects of a composite font made from an installed font face: a Type 0
// font with the Identity-H encoding over one CID-keyed descendant that
// embeds the face's program, its widths and a ToUnicode map of the face.
// Codes shown with such a font are glyph indices of the embedded program.
//
// The font repository makes the font (FontRepository::CreateFromSystemFont);
// the pieces below build its dictionaries and are also used when such a
// font is written back with a subset of its program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Core {

class FreeTypeFace;
class PDFFile;
class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectReference;
class PDFObject;
class PDFObjectStream;
class Resource;

// Where a descriptor keeps the program: FontFile2 for TrueType outlines,
// FontFile3 (Subtype OpenType) for an OpenType program with CFF outlines.
enum class FontProgramEntry { FontFile2, FontFile3 };

// The bytes of a file; CFont_Exception ECE_FileAccessFailed when it cannot be read or is
// larger than a font file can be.
std::string ReadWholeFile(const std::string& path);

// The program of one face of an sfnt font file, to embed on its own: a file
// of one face as it is, the face of a collection cut out by the subsetter
// with every glyph. Empty for a face index the file lacks, for a program
// that is not an sfnt font (a Type 1 or bare CFF program cannot be embedded
// under a CID-keyed font as it is), or when the cutting fails.
std::optional<std::string> GetSingleFaceProgram(const std::string& bytes, unsigned faceIndex);
// The program is OpenType with CFF outlines ("OTTO").
bool HasCffOutlines(const std::string& program);

// The OS/2 fsType permissions: restricted-licence and bitmap-only faces
// may not have their outlines embedded; no-subsetting faces are embedded
// whole.
bool AllowsEmbedding(std::uint16_t fsType);
bool AllowsSubsetting(std::uint16_t fsType);

// The face's PostScript name as the bytes of a PDF text string.
std::string GetBaseFontName(const FreeTypeFace& face);

// A stream whose decoded content is bytes, written with Flate when saved.
std::shared_ptr<PDFObjectStream> MakeDecodedStream(const std::string& bytes);
// The program stream: /Length1 and, under FontFile3, /Subtype /OpenType.
std::shared_ptr<PDFObjectStream> MakeFontProgramStream(const std::string& program, FontProgramEntry entry);

// A font written anew: the dictionary replaces the object the font was read
// from (a new object when it has none, which the font then remembers); a
// copy of that reference is returned.
std::unique_ptr<PDFObject> StoreFontObject(PDFFile& file, Resource& font,
    const std::shared_ptr<PDFObjectDictionary>& dictionary);

// {Registry (Adobe) Ordering (Identity) Supplement 0}.
std::shared_ptr<PDFObjectDictionary> BuildIdentityCidSystemInfo();
// [first [w ...] ...]: the face's advances by runs of consecutive glyphs.
std::shared_ptr<PDFObjectArray> BuildCidWidths(const FreeTypeFace& face);
// The descriptor of the face; without a program reference (a face that may
// not be embedded) it names the font only.
std::shared_ptr<PDFObjectDictionary> BuildFontDescriptor(const FreeTypeFace& face, const PDFObjectReference* program,
    const std::string& name, FontProgramEntry entry);
// The CID font dictionary (CIDFontType2 over TrueType outlines, CIDFontType0
// over CFF ones), not yet added to the file; its program stream and widths
// are. A null program writes no program: the font is used by name.
std::shared_ptr<PDFObjectDictionary> BuildCidFontType2(PDFFile& file, const std::string& name,
    const std::string* program, const FreeTypeFace& face);
std::shared_ptr<PDFObjectDictionary> BuildCidFontType0(PDFFile& file, const std::string& name,
    const std::string* program, const FreeTypeFace& face);

} // namespace Core
