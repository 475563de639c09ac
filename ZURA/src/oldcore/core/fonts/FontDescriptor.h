// Reading a FontDescriptor dictionary: its font program and its metrics
// into a Core::FontDescription.
#pragma once

#include "standard-fonts/FontDescription.h"

#include <memory>

namespace Core {

class IPDFFile;
class PDFObjectDictionary;

// The program a FontDescriptor names, as ReadFontFile finds it.
using EmbeddedFontProgram = FontFile;

// The program of a FontDescriptor: the first of FontFile, FontFile2 and
// FontFile3 present, decoded. A FontFile3 of another /Subtype than Type1C,
// CIDFontType0C or OpenType, or a stream that fails to decode, gives the
// empty record; a FontFile3 without /Subtype raises
// "Dictionary have not entry: Subtype".
EmbeddedFontProgram ReadFontFile(const PDFObjectDictionary& descriptor, IPDFFile* file);

// A FontDescriptor dictionary read into a new description. A missing or
// non-integer /Flags reads as 0 (and is reported to the file's
// diagnostics); a missing FontName stays empty.
std::shared_ptr<FontDescription> ParseFontDescriptor(const PDFObjectDictionary& descriptor, IPDFFile* file);

} // namespace Core
