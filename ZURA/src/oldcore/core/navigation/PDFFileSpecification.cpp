/*
 * Describes a file that a PDF points to or carries, and moves that description between PDF
 * objects, UTF-16 names and the disk. PDFFileSpecification reads a string or a dictionary in Load
 * and writes a dictionary in Save, with an EmbeddedFile for each filled EF slot. An EmbeddedFile
 * takes its content from a path on disk until a successful Save turns it into a stream, or from a
 * stream already in the PDF. Names given to SetFileName are held with forward slashes and
 * converted back on request; kind 1 marks a URL, which skips both conversions.
 */
#include "navigation/PDFFileSpecification.h"

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "base/File.h"
#include "platform/IgnoreError.h"
#include "cos/PDFObject.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace Core {

namespace {

// Load and Save both index this table by slot, so moving an entry changes which embedded_ element
// its key belongs to.
const char* const kSlotKeys[] = {"F", "UF", "DOS", "Mac", "Unix"};

// Empty, which opens nothing, for a path that names no file.
std::string OsPath(const std::u16string& path)
{
    std::string osPath;
    return Common::ToOsPath(path, osPath) ? osPath : std::string();
}

// A file time as calendar fields in UTC; the date then carries offset 0,
// which is written as Z.
void SetUtc(PDFDate& date, time_t seconds)
{
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // tm counts years from 1900 and months from 0.
    date.Set(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, 0);
}

bool IsNetworkName(const std::u16string& name)
{
    // Both leading characters must be the same separator: "//host" and "\\host" match, a mixed
    // pair does not.
    return name.size() >= 2 && ((name[0] == u'/' && name[1] == u'/') || (name[0] == u'\\' && name[1] == u'\\'));
}

// Empty parts are dropped, so "a//b" gives "a" and "b" and a leading separator leaves no trace.
// Callers that care about one must look at the name themselves.
std::vector<std::u16string> Split(const std::u16string& name, const std::u16string& separators)
{
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : name) {
        if (separators.find(c) != std::u16string::npos) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

} // namespace

// The dates start as the current time and remain so unless SetFromFile or the stream's Params
// supply others.
EmbeddedFile::EmbeddedFile()
{
    creationDate_.SetToNow();
    modDate_.SetToNow();
}

EmbeddedFile::~EmbeddedFile() = default;

// Takes size and dates from a file on disk without loading it. The bytes are read later by Save or
// ReadContent, so the file must still be readable then.
bool EmbeddedFile::SetFromFile(const std::u16string& path)
{
    sourcePath_ = path;
    const std::string os = OsPath(path);
    struct statx info {};
    if (statx(AT_FDCWD, os.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return false;
    if ((info.stx_mode & S_IFMT) != S_IFREG)
        return false;
    // Reading metadata needs no read permission on the file itself, so an actual open shows
    // whether its content can be had.
    std::ifstream probe(os, std::ios::binary);
    if (!probe)
        return false;
    size = static_cast<int64_t>(info.stx_size);
    SetUtc(modDate_, static_cast<time_t>(info.stx_mtime.tv_sec));
    // Not every file system records a birth time; the mask tells whether it was filled in, and the
    // modification time stands in otherwise.
    const bool hasBirth = (info.stx_mask & STATX_BTIME) != 0;
    SetUtc(creationDate_, static_cast<time_t>(hasBirth ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec));
    return true;
}

// Accepts only a reference, and keeps a copy of it. Save hands that copy back, so a stream already
// in the PDF is not written a second time.
void EmbeddedFile::Load(PDFObject* entry, IPDFFile* file)
{
    auto* reference = PDFObjectCast<PDFObjectReference>(entry);
    if (!reference)
        return;
    stream_.reset(reference->Clone());
    if (auto* stream = PDFObjectCast<PDFObjectStream>(ResolveObject(entry, file))) {
        if (PDFObject* params = stream->GetEntry("Params"))
            ReadParams(params, file);
    }
}

void EmbeddedFile::ReadParams(PDFObject* params, IPDFFile* file)
{
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(params, file));
    if (!dictionary)
        return;
    // Values that are missing or of another type leave the size and dates as they were.
    if (PDFObject* value = ResolveObject(dictionary->Get("Size"), file); value && value->IsNumber())
        size = GetIntegerValue(value);
    if (auto* text = PDFObjectCast<PDFObjectLiteral>(ResolveObject(dictionary->Get("CreationDate"), file)))
        creationDate_.Parse(text->GetBytes());
    if (auto* text = PDFObjectCast<PDFObjectLiteral>(ResolveObject(dictionary->Get("ModDate"), file)))
        modDate_.Parse(text->GetBytes());
}

// Answers a reference to the embedded stream, creating the stream from the source path on the
// first successful call. Null means there is nothing to embed, the file cannot be opened or it is
// too large; the object is then still bound to its path and a later call can try again.
std::unique_ptr<PDFObjectReference> EmbeddedFile::Save(IPDFFile* file)
{
    if (stream_)
        return std::unique_ptr<PDFObjectReference>(stream_->Clone());
    if (sourcePath_.empty())
        return nullptr;
    std::ifstream in(OsPath(sourcePath_), std::ios::binary);
    if (!in)
        return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return nullptr; // a stream's data length is a 32-bit count
    // The file may have changed since SetFromFile, so the size is taken from the bytes actually
    // read.
    size = static_cast<int64_t>(bytes.size());
    auto data = std::make_unique<uint8_t[]>(bytes.size() ? bytes.size() : 1);
    std::copy(bytes.begin(), bytes.end(), data.get());
    // Decoded, memory-resident bytes: the stream compresses them with Flate
    // when it is written.
    auto stream = std::make_shared<PDFObjectStream>(std::move(data), static_cast<int32_t>(bytes.size()), EFK_None);
    stream->SetLoadState(ESLS_Decoded);
    stream->SetMemoryResident(true);
    stream->SetEntry("Type", PDFObjectName("EmbeddedFile"));
    PDFObjectDictionary params;
    params.Put("Size", std::make_unique<PDFObjectInt>(size));
    params.Put("CreationDate", std::make_unique<PDFObjectLiteral>(creationDate_.ToString()));
    params.Put("ModDate", std::make_unique<PDFObjectLiteral>(modDate_.ToString()));
    stream->SetEntry("Params", params);
    std::shared_ptr<PDFObjectReference> reference = file->AddObject(stream);
    // From here on the object is backed by the PDF: clearing the path sends ReadContent to the
    // stream, and another Save answers the same reference instead of adding a second stream.
    stream_.reset(reference->Clone());
    sourcePath_.clear();
    return std::unique_ptr<PDFObjectReference>(stream_->Clone());
}

std::string EmbeddedFile::ReadContent(IPDFFile* file) const
{
    // A pending path comes first because its content has not been put into the PDF yet.
    if (!sourcePath_.empty()) {
        std::ifstream in(OsPath(sourcePath_), std::ios::binary);
        if (!in)
            throw CFile_Exception(ECE_FileAccessFailed, "cannot read the file to embed");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    auto* stream = stream_ ? PDFObjectCast<PDFObjectStream>(file->LoadObjByRef(*stream_)) : nullptr;
    if (!stream)
        throw CDocument_Exception(ECE_OperationNotPossible, "the embedded file stream is missing");
    // The file's own filter chain: every filter and predictor it names.
    return stream->GetDecodedData(file);
}

bool EmbeddedFile::ExtractTo(const std::u16string& target, IPDFFile* file) const
{
    std::string content;
    try {
        // The content is read before the target is opened, since opening truncates: a failed read
        // leaves an existing target file intact.
        content = ReadContent(file);
    } catch (const std::exception&) {
        platform::IgnoreError("the caller sees a file that cannot be read as not extracted");
        return false;
    }
    std::ofstream out(OsPath(target), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // state tested below.
    out.close();
    return static_cast<bool>(out);
}

PDFFileSpecification::PDFFileSpecification(int32_t kind, const std::u16string& fileName) : kind(kind)
{
    // kind must already be set, as it decides whether the name is converted as a path.
    SetFileName(fileName);
}

PDFFileSpecification& PDFFileSpecification::InitEmpty()
{
    *this = PDFFileSpecification();
    return *this;
}

void PDFFileSpecification::Load(PDFObject* object, IPDFFile* file)
{
    if (!object)
        return;
    if (object->Is(EPOT_Reference))
        object = ResolveObject(object, file);
    if (auto* literal = PDFObjectCast<PDFObjectLiteral>(object)) {
        fileName = literal->GetBytes();
        // For a bare string the kind is guessed from the text: an "@" anywhere makes it 1, the
        // same value as FS /URL.
        kind = fileName.find('@') != std::string::npos ? 1 : 0;
        return;
    }
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object);
    if (!dictionary)
        return;
    // An FS other than URL leaves kind at its previous value; only a missing FS resets it to 0.
    if (PDFObject* fs = dictionary->Get("FS")) {
        auto* name = PDFObjectCast<PDFObjectName>(fs);
        if (name && name->GetValue() == "URL")
            kind = 1;
    } else {
        kind = 0;
    }
    if (const PDFObjectString* f = AsString(dictionary->Get("F")))
        fileName = f->GetBytes();
    if (const PDFObjectString* uf = AsString(dictionary->Get("UF")))
        unicodeFileName = uf->GetTextString();
    if (auto* ef = PDFObjectCast<PDFObjectDictionary>(ResolveObject(dictionary->Get("EF"), file))) {
        for (int slot = 0; slot < SlotCount; ++slot) {
            if (PDFObject* entry = ef->Get(kSlotKeys[slot])) {
                // The slot is filled as soon as its key exists, even if the entry turns out not to
                // be a reference.
                embedded_[slot] = std::make_shared<EmbeddedFile>();
                embedded_[slot]->Load(entry, file);
            }
        }
    }
    if (const PDFObjectString* desc = AsString(dictionary->Get("Desc")))
        description = desc->GetTextString();
    // Only the presence of CI is recorded, not its content.
    if (dictionary->Get("CI"))
        hasCollectionItem = true;
}

// Builds a fresh dictionary from the members and adds it to the file, so two calls give two
// objects. Empty names and descriptions are left out rather than written as empty strings.
std::unique_ptr<PDFObjectReference> PDFFileSpecification::Save(IPDFFile* file)
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    if (kind == 1)
        dictionary->Put("FS", std::make_unique<PDFObjectName>("URL"));
    if (!fileName.empty())
        dictionary->Put("F", std::make_unique<PDFObjectLiteral>(fileName));
    auto textString = [](const std::u16string& text) {
        auto string = std::make_unique<PDFObjectLiteral>(std::string());
        string->SetTextString(text);
        return string;
    };
    if (!unicodeFileName.empty())
        dictionary->Put("UF", textString(unicodeFileName));
    auto ef = std::make_unique<PDFObjectDictionary>();
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!embedded_[slot])
            continue;
        // A slot with nothing to save answers null and is left out of EF; if that holds for all of
        // them, neither EF nor Type is written.
        if (auto reference = embedded_[slot]->Save(file))
            ef->Put(kSlotKeys[slot], std::move(reference));
    }
    // A Filespec dictionary that embeds a file must say what it is.
    if (ef->GetCount() > 0) {
        dictionary->Put("Type", std::make_unique<PDFObjectName>("Filespec"));
        dictionary->Put("EF", std::move(ef));
    }
    if (!description.empty())
        dictionary->Put("Desc", textString(description));
    std::shared_ptr<PDFObjectReference> reference = file->AddObject(dictionary);
    return std::unique_ptr<PDFObjectReference>(reference->Clone());
}

void PDFFileSpecification::SetFileName(const std::u16string& name)
{
    // The byte name is derived from the converted Unicode name, so this assignment has to come
    // first for F and UF to agree.
    unicodeFileName = kind == 1 ? name : ToPDFPath(name);
    fileName = WStringToAnsi(unicodeFileName);
}

std::u16string PDFFileSpecification::PreferredName() const
{
    return unicodeFileName.empty() ? AnsiToWString(fileName) : unicodeFileName;
}

std::u16string PDFFileSpecification::GetFileName() const
{
    // Undoes the path form for callers: "/C/docs/a.pdf" is answered as "C:\docs\a.pdf".
    return kind == 1 ? PreferredName() : ToOSPath(PreferredName());
}

bool PDFFileSpecification::IsAbsolute() const
{
    if (kind == 1)
        return true;
    // The stored PDF form is tested, not the converted one, because there a leading slash marks a
    // drive.
    const std::u16string name = PreferredName();
    return !name.empty() && name[0] == u'/';
}

bool PDFFileSpecification::IsNetworkPath() const
{
    return kind != 1 && IsNetworkName(PreferredName());
}

// Resolves a relative name against the folder of the document. With "C:\docs\main.pdf" and a
// stored name "img/a.pdf", the folder is "C:\docs" and the result "C:\docs\img\a.pdf". A document
// path without any separator gives the name alone.
std::u16string PDFFileSpecification::GetAbsolutePath(const std::u16string& documentPath) const
{
    const std::u16string name = GetFileName();
    if (IsAbsolute() || IsNetworkPath())
        return name;
    const size_t cut = documentPath.find_last_of(u"\\/");
    const std::u16string directory = cut == std::u16string::npos ? std::u16string() : documentPath.substr(0, cut);
    if (directory.empty() || (!name.empty() && (name[0] == u'\\' || name[0] == u'/')))
        return directory.empty() ? name : directory + name;
    const char16_t last = directory.back();
    if (last == u'\\' || last == u'/' || last == u':')
        return directory + name;
    return directory + u"\\" + name;
}

// The embedded file's recorded size wins over the disk. Otherwise 0 stands for a missing file or
// one that is not regular, as well as for an empty one.
int64_t PDFFileSpecification::GetSize(const std::u16string& documentPath) const
{
    if (auto embedded = GetEmbeddedFile())
        return embedded->size;
    std::u16string path = GetAbsolutePath(documentPath);
    // GetAbsolutePath joins with backslashes, which stat would take as ordinary characters of a
    // name.
    for (char16_t& c : path) {
        if (c == u'\\')
            c = u'/';
    }
    struct stat info {};
    if (stat(OsPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<int64_t>(info.st_size);
}

std::u16string PDFFileSpecification::ToPDFPath(const std::u16string& name) const
{
    if (kind == 1 || IsNetworkName(name))
        return name;
    // A colon marks a drive and is itself a separator, so "C:\docs\a.pdf" splits into three parts
    // and becomes "/C/docs/a.pdf", while "docs\a.pdf" becomes "docs/a.pdf".
    const bool drive = name.find(u':') != std::u16string::npos;
    std::u16string out;
    if (drive)
        out = u"/";
    const auto parts = Split(name, u":/\\");
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? u"/" : u"") + parts[i];
    return out;
}

std::u16string PDFFileSpecification::ToOSPath(const std::u16string& name) const
{
    if (IsNetworkName(name))
        return name;
    // A leading slash means the first part is a drive. The split drops that slash, so it must be
    // noted beforehand for the colon to be added after the first part.
    const bool drive = !name.empty() && name[0] == u'/';
    const auto parts = Split(name, u"/");
    std::u16string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += u"\\";
        out += parts[i];
        if (i == 0 && drive)
            out += u":";
    }
    return out;
}

std::shared_ptr<EmbeddedFile> PDFFileSpecification::GetEmbeddedFile() const
{
    // The first filled slot in this order wins. The Mac and Unix slots are loaded and saved but
    // not answered here.
    for (int slot : {SlotF, SlotUF, SlotDOS}) {
        if (embedded_[slot])
            return embedded_[slot];
    }
    return nullptr;
}

} // namespace Core
