// The bytes of a /Contents value: a stream's decoded data, or the decoded
// data of every stream an array refers to, joined with nothing between
// them (a page may split its content between streams anywhere, even inside
// a token). Other elements and other values give no bytes.
#pragma once

#include <string>

namespace Core {

class IPDFFile;
class PDFObject;

// A stream that cannot be decoded raises std::runtime_error "Load Stream
// failed.".
std::string ReadContentBytes(PDFObject* contents, IPDFFile& file);

} // namespace Core
