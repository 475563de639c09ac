/*
 * Builds a docx package as a folder tree on disk and then packs it into one zip archive.
 * CreateFolders makes and locks the tree, the body is written to the path from GetDocumentPath,
 * and pictures are numbered by GetMediaName and recorded by AddMedia. WriteParts then adds the
 * fixed XML parts through one shared stream, one part at a time, and Save archives the recorded
 * parts, the body and the pictures. The two lists, parts_ and media_, decide what the archive
 * holds, so a file that merely lies in the tree, such as a lock file, is not packed.
 */
#include "docx/OpenXMLDocument.h"
#include "docx/WordErrors.h"
#include "docx/XmlText.h"
#include "docx/ZipArchive.h"
#include <charsetkit/Paths.h>
#include <platform/IgnoreError.h>

#include "converter/PathFunctions.h"

#include <filesystem>

namespace Converter::WordConverter {

namespace {

// Upper limit of tries to create and lock one folder before CreateFolders gives up with an
// exception.
constexpr int kFolderAttempts = 5;

constexpr char16_t kContentTypesNamespace[] = u"http://schemas.openxmlformats.org/package/2006/content-types";
constexpr char16_t kPackageRelationshipsNamespace[] = u"http://schemas.openxmlformats.org/package/2006/relationships";
constexpr char16_t kCorePropertiesNamespace[] =
    u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr char16_t kExtendedPropertiesNamespace[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
constexpr char16_t kVariantTypesNamespace[] = u"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
constexpr char16_t kDublinCoreNamespace[] = u"http://purl.org/dc/elements/1.1/";
constexpr char16_t kDcmiTermsNamespace[] = u"http://purl.org/dc/terms/";
constexpr char16_t kDcmiTypeNamespace[] = u"http://purl.org/dc/dcmitype/";
constexpr char16_t kSchemaInstanceNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";

constexpr char16_t kOfficeDocumentType[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr char16_t kExtendedPropertiesType[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
constexpr char16_t kCorePropertiesType[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr char16_t kSettingsType[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
constexpr char16_t kStylesType[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr char16_t kImageType[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr char16_t kHyperlinkType[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

std::u16string Number(size_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A namespace line; "blank" ends it with one blank after the quote.
void Namespace(Common::Utf16Stream& out, const char16_t* prefix, const char16_t* name, const char16_t* end)
{
    // An empty prefix gives the default namespace, xmlns="...", and any other gives
    // xmlns:prefix="...". The end text follows the closing quote, so a caller passes ">" with its
    // last namespace to close the start tag.
    out << u"xmlns" << (prefix[0] != 0 ? u":" : u"") << prefix << u"=\"" << name << u"\"" << end << u"\n";
}

// The target goes into the attribute as it stands, so it must need no XML escaping. That holds for
// the fixed part names passed here; hyperlinks are written separately, since they also need a
// TargetMode.
void Relationship(Common::Utf16Stream& out, const std::u16string& id, const char16_t* type,
    const std::u16string& target, const char16_t* end)
{
    out << u"<Relationship Id=\"" << id << u"\" Type=\"" << type << u"\" Target=\"" << target << u"\"" << end << u"\n";
}

std::u16string RelationshipsStart()
{
    return std::u16string(u"<Relationships xmlns=\"") + kPackageRelationshipsNamespace + u"\">";
}

} // namespace

// Nothing is created on disk until CreateFolders runs.
OpenXMLDocument::OpenXMLDocument(const std::u16string& folder) : folder_(folder) {}

OpenXMLDocument::~OpenXMLDocument()
{
    // Locks and the part stream are let go before the tree is removed, because a file still held
    // open cannot be deleted on Windows.
    locker_.Clear();
    partStream_.Close();
    // A folder that was already there before CreateFolders may hold other files, so it is left in
    // place.
    if (!ownsFolder_)
        return;
    std::error_code error;
    std::filesystem::remove_all(charsetkit::NativePath(folder_), error);
}

std::u16string OpenXMLDocument::Join(const std::u16string& name) const
{
    return charsetkit::WidePath(charsetkit::NativePath(folder_) / charsetkit::NativePath(name));
}

// Makes the folder tree and places a locked lock.lck in each folder. It either returns true with
// every folder locked or throws.
bool OpenXMLDocument::CreateFolders()
{
    std::error_code error;
    // Only a tree made here is removed with the package.
    if (!ownsFolder_)
        ownsFolder_ = !std::filesystem::exists(charsetkit::NativePath(folder_), error);
    // Parents stand before their children, because create_directory makes one level at a time; the
    // empty name stands for the package folder itself, whose own parent must already exist.
    for (const char16_t* sub : {u"", u"_rels", u"docProps", u"word", u"word/_rels", u"word/media"}) {
        const std::filesystem::path folder =
            sub[0] != 0 ? charsetkit::NativePath(Join(sub)) : charsetkit::NativePath(folder_);
        bool locked = false;
        for (int attempt = 0; attempt < kFolderAttempts && !locked; ++attempt) {
            // An existing directory is no error here. Creating it again on every try brings back a
            // folder that vanished before its lock file was made.
            std::filesystem::create_directory(folder, error);
            if (error)
                throw CriticalDocumentException();
            locked = locker_.CreateAndLock(charsetkit::WidePath(folder / "lock.lck"));
        }
        if (!locked)
            throw CriticalDocumentException();
    }
    return true;
}

// The body is written by MainStream and not through OpenPart, so it is missing from parts_ and
// Save adds it by itself.
std::u16string OpenXMLDocument::GetDocumentPath() const
{
    return Join(u"word/document.xml");
}

OpenXMLDocument::MediaName OpenXMLDocument::GetMediaName(const std::u16string& extension) const
{
    // The number comes from the recorded pictures and nothing is reserved: two calls without an
    // AddMedia between them give the same name. With two pictures recorded the next is
    // media/image3 plus the extension, with the id rId3.
    const std::u16string n = Number(media_.size() + 1);
    MediaName name;
    // The part name is relative to the word folder, because a relationship target is resolved from
    // the folder of the part it belongs to. The path for writing the file therefore gets word/ in
    // front.
    name.partName = u"media/image" + n + extension;
    name.relationshipId = u"rId" + n;
    name.path = Join(u"word/" + name.partName);
    return name;
}

// Recording the picture is what moves the numbering on and puts the file into the relationships
// and the archive. The file should be complete by then.
bool OpenXMLDocument::AddMedia(const MediaName& media)
{
    locker_.Lock(media.path);
    media_.push_back({media.partName, media.relationshipId});
    return true;
}

// Starts a part on the shared stream, so the part before it must have been closed. Only a part
// that was opened is locked and entered in parts_, which keeps Save from looking for a file that
// was never made.
bool OpenXMLDocument::OpenPart(const std::u16string& name)
{
    const std::u16string path = Join(name);
    try {
        partStream_.Open(charsetkit::NativePath(path));
        // The byte order mark must be the first thing in the file: it tells an XML reader that the
        // part is UTF-16 and in which byte order.
        partStream_ << u'\uFEFF';
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("a part that cannot be created is left out of the package and answered as false");
        return false;
    }
    locker_.Lock(path);
    parts_.push_back(name);
    return true;
}

bool OpenXMLDocument::ClosePart()
{
    return partStream_.Close();
}

// Has to run after the last AddMedia, because the document relationships are written from media_
// as it stands now. The order of the calls is also the order of the parts in the archive, with the
// content types first.
bool OpenXMLDocument::WriteParts(const std::shared_ptr<HyperlinkIds>& hyperlinkIds)
{
    WriteContentTypes();
    WritePackageRelationships();
    WriteAppProperties();
    WriteCoreProperties();
    WriteSettings();
    WriteDocumentRelationships(hyperlinkIds);
    WriteStyles();
    return true;
}

bool OpenXMLDocument::WriteContentTypes()
{
    if (!OpenPart(u"[Content_Types].xml"))
        return false;
    Common::Utf16Stream& out = partStream_;
    out << kXmlDeclaration << u"\n";
    out << u"<Types xmlns=\"" << kContentTypesNamespace << u"\">\n";
    // A Default line gives the type for a file extension, and an Override further down wins over
    // it for one named part. So the xml parts that need a type of their own each have an Override,
    // while pictures are typed by their extension.
    out << u"<Default Extension=\"png\" ContentType=\"image/png\" />\n";
    out << u"<Default Extension=\"jpeg\" ContentType=\"image/jpeg\" />\n";
    out << u"<Default Extension=\"gif\" ContentType=\"image/gif\" />\n";
    out << u"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />\n";
    out << u"<Default Extension=\"xml\" ContentType=\"application/xml\" />\n";
    out << u"<Override PartName=\"/word/document.xml\" "
           u"ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n";
    out << u"<Override PartName=\"/docProps/app.xml\" "
           u"ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>\n";
    out << u"<Override PartName=\"/word/settings.xml\" "
           u"ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\" />\n";
    out << u"<Override PartName=\"/docProps/core.xml\" "
           u"ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n";
    out << u"<Override PartName=\"/word/styles.xml\" "
           u"ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n";
    out << u"</Types>\n";
    return ClosePart();
}

bool OpenXMLDocument::WritePackageRelationships()
{
    if (!OpenPart(u"_rels/.rels"))
        return false;
    Common::Utf16Stream& out = partStream_;
    out << kXmlDeclaration << u"\n" << RelationshipsStart() << u"\n";
    // These targets are resolved from the package root, and a reader finds the body through the
    // officeDocument entry. Ids need to be unique only within one relationships file, so rId1 here
    // does not clash with the first picture's rId1.
    Relationship(out, u"rId3", kExtendedPropertiesType, u"docProps/app.xml", u"/>");
    Relationship(out, u"rId2", kCorePropertiesType, u"docProps/core.xml", u"/>");
    Relationship(out, u"rId1", kOfficeDocumentType, u"word/document.xml", u"/>");
    out << u"</Relationships>\n";
    return ClosePart();
}

bool OpenXMLDocument::WriteAppProperties()
{
    if (!OpenPart(u"docProps/app.xml"))
        return false;
    Common::Utf16Stream& out = partStream_;
    out << kXmlDeclaration << u"\n";
    out << u"<Properties \n";
    Namespace(out, u"", kExtendedPropertiesNamespace, u" ");
    Namespace(out, u"vt", kVariantTypesNamespace, u">");
    out << u"<Template>Standard.dotx</Template>\n";
    out << u"<Application>Microsoft Office Word</Application>\n";
    out << u"<AppVersion>12.0000</AppVersion>\n";
    out << u"</Properties>\n";
    return ClosePart();
}

bool OpenXMLDocument::WriteCoreProperties()
{
    if (!OpenPart(u"docProps/core.xml"))
        return false;
    Common::Utf16Stream& out = partStream_;
    out << kXmlDeclaration << u"\n";
    out << u"<cp:coreProperties \n";
    Namespace(out, u"cp", kCorePropertiesNamespace, u" ");
    Namespace(out, u"dc", kDublinCoreNamespace, u" ");
    Namespace(out, u"dcterms", kDcmiTermsNamespace, u" ");
    Namespace(out, u"dcmitype", kDcmiTypeNamespace, u" ");
    Namespace(out, u"xsi", kSchemaInstanceNamespace, u">");
    // The descriptive fields are written empty; no data of the converted document reaches this
    // part.
    out << u"<dc:title></dc:title>\n";
    out << u"<dc:subject></dc:subject>\n";
    out << u"<dc:creator></dc:creator>\n";
    out << u"<cp:keywords></cp:keywords>\n";
    out << u"<dc:description></dc:description>\n";
    out << u"<cp:lastModifiedBy></cp:lastModifiedBy>\n";
    out << u"<cp:revision>1</cp:revision>\n";
    out << u"</cp:coreProperties>\n";
    return ClosePart();
}

bool OpenXMLDocument::WriteSettings()
{
    if (!OpenPart(u"word/settings.xml"))
        return false;
    Common::Utf16Stream& out = partStream_;
    out << kXmlDeclaration << u"\n";
    out << u"<w:settings \n";
    Namespace(out, u"o", kOfficeNamespace, u"");
    Namespace(out, u"r", kRelationshipsNamespace, u" ");
    Namespace(out, u"w", kWordprocessingNamespace, u">");
    out << u"<w:view w:val=\"print\"/>\n";
    out << u"<w:zoom w:percent=\"100\"/>\n";
    // With the comma as decimal symbol, the semicolon keeps the items of a list in a field apart
    // from the decimals.
    out << u"<w:decimalSymbol w:val=\",\"/>\n";
    out << u"<w:themeFontLang w:val=\"en-EN\"/>\n";
    out << u"<w:listSeparator w:val=\";\"/>\n";
    out << u"</w:settings>\n";
    return ClosePart();
}

// Writes the table that turns the ids used in the body into files and addresses. With two pictures
// it holds rId0 for the settings, rId1 and rId2 for the pictures, rId3 for the styles, and then
// the hyperlinks with the ids given by RegisterHyperlinks.
bool OpenXMLDocument::WriteDocumentRelationships(const std::shared_ptr<HyperlinkIds>& hyperlinkIds)
{
    if (!OpenPart(u"word/_rels/document.xml.rels"))
        return false;
    Common::Utf16Stream& out = partStream_;
    try {
        out << kXmlDeclaration << u"\n" << RelationshipsStart() << u"\n";
        // Settings take 0 because the pictures start at 1.
        Relationship(out, u"rId0", kSettingsType, u"settings.xml", u" />");
        for (const MediaEntry& media : media_)
            Relationship(out, media.relationshipId, kImageType, media.partName, u" />");
        // Styles take the number after the last picture, the one GetMediaName would hand out next.
        // A picture added after this point would get the same id.
        Relationship(out, u"rId" + Number(media_.size() + 1), kStylesType, u"styles.xml", u" />");
        if (hyperlinkIds) {
            for (const auto& [url, id] : *hyperlinkIds) {
                if (url.empty())
                    continue;
                // TargetMode External keeps a reader from looking for the address as a part inside
                // the package. The address goes through ToXmlText because a URL may hold an
                // ampersand, which would break the attribute.
                out << u"<Relationship Id=\"" << id << u"\" Type=\"" << kHyperlinkType
                    << u"\" TargetMode=\"External\" Target=\"" << ToXmlText(url) << u"\" />\n";
            }
        }
        out << u"</Relationships>\n";
    } catch (const Common::StreamFailure& failure) {
        // The shared stream is closed before the failure is passed on as a critical one: without
        // this table the ids in the body would lead nowhere.
        ClosePart();
        throw CriticalDocumentException(failure);
    }
    return ClosePart();
}

bool OpenXMLDocument::WriteStyles()
{
    if (!OpenPart(u"word/styles.xml"))
        return false;
    Common::Utf16Stream& out = partStream_;
    out << kXmlDeclaration << u"\n";
    out << u"<w:styles\n";
    Namespace(out, u"r", kRelationshipsNamespace, u" ");
    Namespace(out, u"w", kWordprocessingNamespace, u">");
    // Only document defaults are given and no named styles, so a run that names no font falls back
    // to Times New Roman.
    out << u"<w:docDefaults>\n<w:rPrDefault>\n<w:rPr>\n";
    out << u"<w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
           u"w:cs=\"Times New Roman\"/>\n";
    out << u"<w:lang w:val=\"en-EN\" w:eastAsia=\"en-EN\" w:bidi=\"ar-SA\"/>\n";
    out << u"</w:rPr>\n</w:rPrDefault>\n<w:pPrDefault/>\n</w:docDefaults>\n</w:styles>\n";
    return ClosePart();
}

// Packs the tree into a temporary file and renames it to the output path once it is complete, so a
// failed run does not leave half an archive under the final name. The body and the parts must be
// closed before this, or text still in a buffer would be missing.
bool OpenXMLDocument::Save(const std::u16string& outputPath)
{
    const std::filesystem::path output = charsetkit::NativePath(outputPath);
    // The temporary file goes beside the output because a rename cannot cross file systems. A bare
    // name such as book.docx has no parent path, so the current folder is used.
    const std::filesystem::path parent = output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    const std::u16string partial = MakeTempFilePath(charsetkit::WidePath(parent), u"part");
    std::error_code error;
    try {
        Common::ZIP::ZipArchive archive(partial);
        for (const std::u16string& name : parts_)
            archive.Add(name, Join(name));
        archive.Add(u"word/document.xml", GetDocumentPath());
        for (const MediaEntry& media : media_)
            archive.Add(u"word/" + media.partName, Join(u"word/" + media.partName));
        // Closed inside the try block, so a compression failure on closing is handled like one
        // while adding. The archive object is also gone before either handler removes the file.
        archive.Close();
    } catch (const Common::ZIP::CreateError&) {
        platform::IgnoreError("an archive that cannot be created is answered as false");
        std::filesystem::remove(charsetkit::NativePath(partial), error);
        return false;
    } catch (const Common::ZIP::CompressError& failure) {
        std::filesystem::remove(charsetkit::NativePath(partial), error);
        throw CriticalDocumentException(failure);
    }
    // The rename replaces an output file that already exists.
    std::filesystem::rename(charsetkit::NativePath(partial), output, error);
    if (error) {
        std::filesystem::remove(charsetkit::NativePath(partial), error);
        throw CriticalDocumentException();
    }
    return true;
}

} // namespace Converter::WordConverter
