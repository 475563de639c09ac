// The FDF toolkit: seven calls over an FDF document handle, the way form
// data leaves and enters a document. They never throw; each answers a
// result code (FDFResult).
//
// Names and values cross as byte strings. A name is NUL-terminated. A value
// is the bytes of a PDF string: one that starts with FE FF is UTF-16BE and
// ends at the first 00 00 pair on an even offset, any other ends at its
// first zero byte. Paths are UTF-8.
//
// The reading calls (FDFNextFieldName, FDFGetValue) take a buffer in two
// calls: the first, with no buffer and size 0, writes the length the bytes
// need into *needed; the second passes a buffer of at least that size,
// which receives the bytes followed by zeros to its end (a buffer larger
// than needed is therefore terminated).
//
//   Core::FDFDoc fdf = nullptr;
//   if (Core::FDFOpen("in.fdf", 0, &fdf) == Core::kFDFOk) {
//       size_t needed = 0;
//       Core::FDFGetValue(fdf, "name", nullptr, 0, &needed);
//       std::string value(needed + 2, '\0');
//       Core::FDFGetValue(fdf, "name", value.data(), value.size(), &needed);
//       Core::FDFClose(fdf);
//   }
#pragma once

#include <cstddef>
#include <cstdint>

namespace Core {

class FDFDocument;
using FDFDoc = FDFDocument*;

enum FDFResult : int32_t {
    kFDFOk = 0,
    // A null handle, name, value or path; a path that is not UTF-8; a name
    // that cannot be a field's.
    kFDFBadParameter = 1,
    // The file cannot be opened, read or written.
    kFDFFileError = 2,
    // The file is no FDF this reader can use (no /Root and /FDF, a /Kids
    // loop, too many fields), or the value asked for is no string or name.
    kFDFBadFDF = 3,
    kFDFFieldNotFound = 4,
    // The buffer is smaller than *needed.
    kFDFBufferTooShort = 5,
    // The field is present without a value; nothing is written but zeros.
    kFDFNoValue = 6,
};

// A new, empty FDF document into *doc.
int32_t FDFCreate(FDFDoc* doc);
// Reads the FDF file at path (UTF-8) into *doc; flags are reserved (0).
// On failure *doc stays as it was.
int32_t FDFOpen(const char* path, int32_t flags, FDFDoc* doc);
// The full name of the field after previous (null or empty: the first);
// an empty name after the last. kFDFFieldNotFound when previous names no
// field of the document.
int32_t FDFNextFieldName(FDFDoc doc, const char* previous, char* buffer, size_t size, size_t* needed);
// The value of the field of that full name: a string's bytes, or a name's.
int32_t FDFGetValue(FDFDoc doc, const char* name, char* buffer, size_t size, size_t* needed);
// Sets the value of the field of that full name ("a.b" is field b under a),
// adding the field when the document has none of that name; isName writes
// the value as a name instead of a string.
int32_t FDFSetValue(FDFDoc doc, const char* name, const char* value, bool isName);
// Writes the document to path (UTF-8); the file is replaced only once it is
// written whole.
int32_t FDFSave(FDFDoc doc, const char* path);
// Frees the document.
int32_t FDFClose(FDFDoc doc);

} // namespace Core
