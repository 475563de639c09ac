/*
 * Writes the main body file of a Word document, either as one stand-alone WordprocessingML 2003
 * file or as word/document.xml in a package folder. Open chooses the path, opens and locks the
 * file and writes the prolog; content follows, with pictures inside the Begin and End brackets;
 * Finish writes the epilog and has the package write its remaining parts. Discard drops the file
 * instead. The dialect fixed in the constructor decides the root element, the namespaces and some
 * attribute spellings. The working folder is shared by the whole process and guarded by a mutex.
 */
#include "docx/MainStream.h"
#include "docx/OpenXMLDocument.h"
#include "docx/WordErrors.h"
#include <charsetkit/Paths.h>
#include <platform/IgnoreError.h>

#include "converter/PathFunctions.h"

#include <filesystem>
#include <mutex>

namespace Converter::WordConverter {

namespace {

std::mutex g_folderLock;
std::u16string g_workingFolder;

void NamespaceLine(Common::Utf16Stream& out, const char16_t* prefix, const char16_t* name, bool blank)
{
    out << u"xmlns:" << prefix << u"=\"" << name << u"\"" << (blank ? u" \n" : u"\n");
}

} // namespace

void SetWorkingFolder(const std::u16string& folder)
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_workingFolder = folder;
}

std::u16string GetWorkingFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_folderLock);
        // The copy for the caller is made while the lock is held, so a SetWorkingFolder on another
        // thread cannot change the string halfway through.
        if (!g_workingFolder.empty())
            return g_workingFolder;
    }
    // An empty folder would put the working files at the file system's root.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return error ? std::u16string(u"/tmp") : charsetkit::WidePath(temporary);
}

MainStream::MainStream(bool useWord, int wordVersion, OpenXMLDocument* package)
    : package_(package), wordVersion_(wordVersion), wordml2003_(useWord), docx_(!useWord)
{
}

void MainStream::Open(Common::FileLocker& locker)
{
    if (wordml2003_) {
        path_ = MakeTempFilePath(GetWorkingFolder(), u"xml");
    } else if (package_ != nullptr) {
        package_->CreateFolders();
        path_ = package_->GetDocumentPath();
    }
    // In docx mode without a package path_ stays empty: no stream is opened, and Close later
    // answers false.
    if (path_.empty())
        return;
    try {
        stream_.SetPrecision(5);
        stream_.Open(charsetkit::NativePath(path_));
        stream_ << u'\uFEFF';
        locker.Lock(path_);
        WriteProlog();
    } catch (const Common::StreamFailure& failure) {
        throw CriticalDocumentException(failure);
    }
}

void MainStream::WriteProlog()
{
    Common::Utf16Stream& out = stream_;
    out << kXmlDeclaration << u"\n";
    if (wordml2003_) {
        out << u"<?mso-application progid=\"Word.Document\"?>\n";
        out << u"<w:wordDocument\n";
        NamespaceLine(out, u"w", kWordml2003Namespace, false);
    } else {
        out << u"<w:document\n";
        NamespaceLine(out, u"w", kWordprocessingNamespace, true);
        NamespaceLine(out, u"r", kRelationshipsNamespace, true);
    }
    NamespaceLine(out, u"v", kVmlNamespace, false);
    NamespaceLine(out, u"wx", kAuxHintNamespace, false);
    NamespaceLine(out, u"o", kOfficeNamespace, false);
    // This closes the root's start tag, so a new namespace line has to go above it.
    out << u"xml:space=\"preserve\">\n";
    // The docx dialect carries the same view and zoom in its settings part, written by
    // OpenXMLDocument::WriteSettings.
    if (wordml2003_) {
        out << u"<w:docPr>\n";
        out << u"<w:view w:val=\"print\"/>\n";
        out << u"<w:zoom w:percent=\"100\"/>\n";
        out << u"</w:docPr>\n";
    }
    out << u"<w:body>\n";
}

void MainStream::WriteBracket(const char16_t* line)
{
    try {
        stream_ << line;
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("a body the disk refuses fails again at its close, which reports it");
    }
}

// The line value counts twentieths of a point, so 20 is one point. Only the rule attribute differs
// between the dialects: lineRule in docx, line-rule in 2003.
void MainStream::BeginPicture()
{
    // The paragraph is one point high, which the first band's top margin
    // leaves room for; a paragraph of the default height would push the
    // page's flow down by a line.
    // In both dialects a picture is run content: readers of the 2003
    // dialect drop a w:pict that stands in the body.
    WriteBracket(docx_ ? u"<w:p>\n<w:pPr>\n<w:spacing w:line=\"20\" w:lineRule=\"exact\"/>\n</w:pPr>\n"
                       : u"<w:p>\n<w:pPr>\n<w:spacing w:line=\"20\" w:line-rule=\"exact\"/>\n</w:pPr>\n");
}

void MainStream::EndPicture()
{
    WriteBracket(u"</w:p>\n");
}

void MainStream::BeginPictureObject()
{
    WriteBracket(u"<w:r>\n<w:pict>\n");
}

void MainStream::EndPictureObject()
{
    WriteBracket(u"</w:pict>\n</w:r>\n");
}

std::shared_ptr<HyperlinkIds> MainStream::RegisterHyperlinks(const Preprocessing::LinkParts& links)
{
    if (!hyperlinkIds_)
        hyperlinkIds_ = std::make_shared<HyperlinkIds>();
    // Null parts and known targets are skipped, so a target met again on a later call keeps its
    // first id.
    for (const Preprocessing::LinkPartPtr& part : links) {
        if (!part || hyperlinkIds_->count(part->target) != 0)
            continue;
        // The size is read before the insertion below: the first target gets rId4095, the second
        // rId4096. Picture ids count up from rId1, far below this range.
        const size_t id = 4095 + hyperlinkIds_->size();
        const std::string digits = std::to_string(id);
        (*hyperlinkIds_)[part->target] = u"rId" + std::u16string(digits.begin(), digits.end());
    }
    return hyperlinkIds_;
}

bool MainStream::Close()
{
    if (!stream_.IsOpen())
        return false;
    try {
        stream_ << u"</w:body>\n" << (wordml2003_ ? u"</w:wordDocument>\n" : u"</w:document>\n");
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("the epilog that cannot be written is answered as false");
        return false;
    }
    return stream_.Close();
}

int MainStream::Finish()
{
    Close();
    if (wordml2003_)
        return wordVersion_ < 12 ? 1 : 0;
    if (package_ != nullptr)
        package_->WriteParts(hyperlinkIds_);
    return 0;
}

void MainStream::Discard(Common::FileLocker& locker)
{
    locker.Unlock(path_);
    // The stream is closed directly, so no epilog is written, and before the removal, because
    // Windows refuses to delete a file that is still open.
    stream_.Close();
    if (path_.empty())
        return;
    std::error_code error;
    std::filesystem::remove(charsetkit::NativePath(path_), error);
}

} // namespace Converter::WordConverter
