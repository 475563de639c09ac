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
        if (!g_workingFolder.empty())
            return g_workingFolder;
    }
    // An empty folder would put the working files at the file system's root.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return error ? std::u16string(u"/tmp") : charsetkit::WidePath(temporary);
}

MainStream::MainStream(bool useWord, int wordVersion, OpenXMLDocument* package)
    : m_package(package), m_wordVersion(wordVersion), m_wordml2003(useWord), m_docx(!useWord)
{
}

void MainStream::Open(Common::FileLocker& locker)
{
    if (m_wordml2003) {
        m_path = MakeTempFilePath(GetWorkingFolder(), u"xml");
    } else if (m_package != nullptr) {
        m_package->CreateFolders();
        m_path = m_package->GetDocumentPath();
    }
    if (m_path.empty())
        return;
    try {
        m_stream.SetPrecision(5);
        m_stream.Open(charsetkit::NativePath(m_path));
        m_stream << u'\uFEFF';
        locker.Lock(m_path);
        WriteProlog();
    } catch (const Common::StreamFailure& failure) {
        throw CriticalDocumentException(failure);
    }
}

void MainStream::WriteProlog()
{
    Common::Utf16Stream& out = m_stream;
    out << kXmlDeclaration << u"\n";
    if (m_wordml2003) {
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
    out << u"xml:space=\"preserve\">\n";
    if (m_wordml2003) {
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
        m_stream << line;
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("a body the disk refuses fails again at its close, which reports it");
    }
}

void MainStream::BeginPicture()
{
    // The paragraph is one point high, which the first band's top margin
    // leaves room for; a paragraph of the default height would push the
    // page's flow down by a line.
    // In both dialects a picture is run content: readers of the 2003
    // dialect drop a w:pict that stands in the body.
    WriteBracket(m_docx ? u"<w:p>\n<w:pPr>\n<w:spacing w:line=\"20\" w:lineRule=\"exact\"/>\n</w:pPr>\n"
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
    if (!m_hyperlinkIds)
        m_hyperlinkIds = std::make_shared<HyperlinkIds>();
    for (const Preprocessing::LinkPartPtr& part : links) {
        if (!part || m_hyperlinkIds->count(part->target) != 0)
            continue;
        const size_t id = 4095 + m_hyperlinkIds->size();
        const std::string digits = std::to_string(id);
        (*m_hyperlinkIds)[part->target] = u"rId" + std::u16string(digits.begin(), digits.end());
    }
    return m_hyperlinkIds;
}

bool MainStream::Close()
{
    if (!m_stream.IsOpen())
        return false;
    try {
        m_stream << u"</w:body>\n" << (m_wordml2003 ? u"</w:wordDocument>\n" : u"</w:document>\n");
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("the epilog that cannot be written is answered as false");
        return false;
    }
    return m_stream.Close();
}

int MainStream::Finish()
{
    Close();
    if (m_wordml2003)
        return m_wordVersion < 12 ? 1 : 0;
    if (m_package != nullptr)
        m_package->WriteParts(m_hyperlinkIds);
    return 0;
}

void MainStream::Discard(Common::FileLocker& locker)
{
    locker.Unlock(m_path);
    m_stream.Close();
    if (m_path.empty())
        return;
    std::error_code error;
    std::filesystem::remove(charsetkit::NativePath(m_path), error);
}

} // namespace Converter::WordConverter
