// The bytes of a /Contents value: a stream's decoded data, or the decoded
// data of every stream an array refers to, joined with nothing between
// them (a page may split its content between streams anywhere, even inside
// a token). Other elements and other values give no bytes.
#pragma once

#include <string>

namespace Core {

class IPDFFile;
class PDFObject;

// A stream that cannot be read or decoded gives no bytes and is reported in
// the file's diagnostics; skipped, when given, is set to whether that
// happened.
std::string ReadContentBytes(PDFObject* contents, IPDFFile& file, bool* skipped = nullptr);

} // namespace Core
