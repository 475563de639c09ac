#pragma once
// The image of an inline image ("BI" dictionary "ID" data "EI"): reading
// the abbreviated dictionary and decoding the data into a Core::Image, and
// writing an image back as inline image syntax.
#include <memory>
#include <string>

namespace Core {

class Image;
class OutputBuffer;
class PageRepository;
class PDFFile;
class PDFObjectDictionary;
class PDFObjectStream;

// Runs the stream's filters (load state 2) under the file's read lock and
// copies the decoded bytes into the image's samples. A JPEG 2000 codestream
// may bring its own colour space: the /Decode pairs are then dropped, as they
// belonged to the other space. False leaves the image without samples.
bool DecodeImageSamples(PDFObjectStream& stream, PDFFile& file, Image& image);

// Each key is read under its abbreviation first, then its full name. A
// colour-space name "G", "RGB" or "CMYK" (or a device name) is the device
// space; another name is a page resource; an array goes to the document's
// repository. Null when /W or /H is missing or not positive, or the colour
// space cannot be resolved. A filter chain that fails leaves the image
// without samples.
std::shared_ptr<Image> LoadInlineImage(const PDFObjectDictionary& dictionary, const std::string& data, PDFFile& file,
    PageRepository& page);

// "BI" ... "ID" data "EI" for the image. The samples are compressed with
// Flate and written in hexadecimal ([/AHx /Fl]), so that no byte sequence of
// the data can end it early at a false "EI". A colour space other than the
// device spaces is written under its page resource name. False (nothing
// written) when the image has no samples or no colour space.
bool WriteInlineImage(OutputBuffer& out, Image& image, PageRepository& page);

} // namespace Core
