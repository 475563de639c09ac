// The body of the Word document: one file in the WordprocessingML 2003
// dialect (a single XML document that Word converts later) or the DOCX
// dialect (the main document part inside the package folder). It also keeps
// the document's table of hyperlink relationship ids.
#pragma once

#include "docx/FileLocker.h"
#include "docx/Hyperlinks.h"
#include "docx/Utf16Stream.h"

#include <map>
#include <memory>
#include <string>

namespace Converter::WordConverter {

class OpenXMLDocument;

using HyperlinkIds = std::map<std::u16string, std::u16string>;

// The folder that receives a conversion's working files; the driver sets
// it at the start of every conversion. Empty: the system's temporary folder.
void SetWorkingFolder(const std::u16string& folder);
std::u16string GetWorkingFolder();

// The namespace names of the two dialects.
inline constexpr char16_t kWordml2003Namespace[] = u"http://schemas.microsoft.com/office/word/2003/wordml";
inline constexpr char16_t kWordprocessingNamespace[] = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr char16_t kRelationshipsNamespace[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr char16_t kVmlNamespace[] = u"urn:schemas-microsoft-com:vml";
inline constexpr char16_t kAuxHintNamespace[] = u"http://schemas.microsoft.com/office/word/2003/auxHint";
inline constexpr char16_t kOfficeNamespace[] = u"urn:schemas-microsoft-com:office:office";
inline constexpr char16_t kXmlDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?>";

class MainStream {
public:
    MainStream(bool useWord, int wordVersion, OpenXMLDocument* package);
    MainStream(const MainStream&) = delete;
    MainStream& operator=(const MainStream&) = delete;
    virtual ~MainStream() = default;

    // Chooses the body path, creates the file, writes the byte-order mark
    // and the prolog and holds the file in locker. Throws
    // CriticalDocumentException when the file cannot be written.
    void Open(Common::FileLocker& locker);
    // The block of a page's floating objects, in both dialects: one
    // paragraph, one point high, whose objects each stand in a run of their
    // own (readers drop a w:pict placed straight in the body).
    void BeginPicture();
    void EndPicture();
    // Around each object of the block: its run and w:pict.
    void BeginPictureObject();
    void EndPictureObject();
    // Gives each new target of the parts an id from "rId4095" on.
    std::shared_ptr<HyperlinkIds> RegisterHyperlinks(const Preprocessing::LinkParts& links);
    // Writes the epilog and closes the file; false when writing failed.
    bool Close();
    // Ends the body; in the DOCX dialect also writes the package parts.
    // 1 when a Word older than version 12 must still convert the body.
    int Finish();
    // Releases the body file and deletes it.
    void Discard(Common::FileLocker& locker);

    Common::Utf16Stream& Stream() { return stream_; }
    const std::u16string& Path() const { return path_; }
    bool IsWordml2003() const { return wordml2003_; }
    bool IsDocx() const { return docx_; }
    int WordVersion() const { return wordVersion_; }
    std::shared_ptr<HyperlinkIds> Hyperlinks() const { return hyperlinkIds_; }

private:
    void WriteProlog();
    // Writes a bracket line; a failure shows again at Close.
    void WriteBracket(const char16_t* line);

    OpenXMLDocument* package_;
    Common::Utf16FileStream stream_;
    std::u16string path_;
    std::shared_ptr<HyperlinkIds> hyperlinkIds_;
    int wordVersion_;
    bool wordml2003_;
    bool docx_;
};

} // namespace Converter::WordConverter
