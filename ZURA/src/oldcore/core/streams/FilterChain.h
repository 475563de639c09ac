#pragma once
// The decode step of stream data: applies a stream's /Filter entries in
// order, each with its /DecodeParms, replacing the stream's data after each
// step. Nothing is thrown; failure is the false result, and the data is left
// as the failing step left it.
#include "filters/ImageCodecs.h"

#include <cstdint>
#include <string_view>

namespace Core {

class IPDFFile;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectStream;

// Decodes the stream's data (load state 2) and sets load state 3 on success.
// `acceptJpeg2000` checks the component count of a JPEG 2000 image for the
// image being built from the stream (see DecodeImageCodestream), or is
// empty. `file` resolves references and may be null.
bool DecodeStreamFilters(PDFObjectStream& stream, IPDFFile* file, const ComponentCheck& acceptJpeg2000);

// True when the stream's filter is exactly `name`: a single name, or an array
// of exactly one element that resolves to that name.
bool HasSingleFilter(const PDFObjectStream& stream, IPDFFile* file, std::string_view name);

// The parameter dictionary a /DecodeParms value stands for: a reference is
// resolved, a dictionary is returned as it is, an array gives its first
// element when that resolves to a dictionary; anything else gives null.
const PDFObjectDictionary* GetDecodeParmsDictionary(const PDFObject* value, IPDFFile* file);

// The full name of a filter given by its full or abbreviated name ("Fl" ->
// "FlateDecode"); null for a name the chain does not know.
const char* FilterLongName(std::string_view name);

// The filter of a kind (numbering of PDFObjectStream::GetFilterKind) encodes
// the bytes into a new array; false when that filter has no encoder here
// (LZW, CCITT fax, JBIG2 and the image codecs, which encode images) or the
// encoding fails.
bool HasFilterEncoder(int32_t kind);
bool EncodeWithFilter(int32_t kind, const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

} // namespace Core
