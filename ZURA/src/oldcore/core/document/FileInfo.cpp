/*
 * Turns an /Info dictionary into strings and dates, and builds a new one from them for a save.
 * Loading sorts the entries by key into members and clones the ones that have no member. The
 * defaults are applied after loading, so they win over the values read. Building takes over the
 * save's options first, then writes the kept clones, the texts and the dates.
 */
#include "document/FileInfo.h"

#include "base/CoreStrings.h"
#include "cos/PDFObject.h"

namespace Core {

namespace {

struct TextKey {
    const char* key;
    std::u16string FileInfo::*member;
};

// Load and BuildDictionary both walk this table, so a row added here is read and written without
// further code.
const TextKey kTextKeys[] = {
    {"Title", &FileInfo::title},
    {"Author", &FileInfo::author},
    {"Subject", &FileInfo::subject},
    {"Keywords", &FileInfo::keywords},
    {"Creator", &FileInfo::creator},
    {"Producer", &FileInfo::producer},
};

PDFDate Now(const DateClock* clock = nullptr)
{
    PDFDate date;
    if (clock)
        date.SetToNow(*clock);
    else
        date.SetToNow();
    return date;
}

} // namespace

FileInfo::FileInfo(IPDFFile* file, const FileInfoDefaults& defaults) : file_(file)
{
    ApplyDefaults(defaults);
}

FileInfo::FileInfo(IPDFFile* file, const PDFObjectDictionary& information, const FileInfoDefaults& defaults)
    : file_(file)
{
    Load(information);
    ApplyDefaults(defaults);
}

void FileInfo::ApplyDefaults(const FileInfoDefaults& defaults)
{
    if (!defaults.author.empty())
        author = defaults.author;
    if (!defaults.applicationName.empty())
        creator = producer = defaults.applicationName;
    // Dates just loaded are replaced too; with only one of the two given they stay as read.
    if (!defaults.author.empty() && !defaults.applicationName.empty()) {
        SetCreationDate(Now());
        SetModDate(Now());
    }
}

bool FileInfo::Create_String(PDFObject* value, std::u16string& out) const
{
    return Create_PDF_String(out, ResolveObject(value, file_));
}

bool FileInfo::Create_PDF_String(std::u16string& out, PDFObject* value) const
{
    const PDFObjectString* string = AsString(value);
    if (!string)
        return false;
    out = string->GetTextString();
    return true;
}

bool FileInfo::Create_Name(PDFObject* value, std::u16string& out)
{
    auto* name = PDFObjectCast<PDFObjectName>(value);
    if (!name)
        return false;
    out = AnsiToWString(name->GetValue());
    return true;
}

std::unique_ptr<PDFDate> FileInfo::ReadDate(PDFObject* value) const
{
    // The text goes back to one-byte form before it is parsed, as a date
    // written in UTF-16 would otherwise not be read at all.
    std::u16string text;
    // A value that is not a string leaves the text empty, yet a date object is still returned, so
    // the date counts as set.
    Create_String(value, text);
    PDFObjectLiteral bytes{std::string()};
    bytes.SetTextString(text);
    return std::make_unique<PDFDate>(bytes.GetBytes());
}

void FileInfo::Load(const PDFObjectDictionary& information)
{
    for (const auto& [key, value] : information.GetEntries()) {
        bool modelled = false;
        for (const TextKey& text : kTextKeys) {
            if (key == text.key) {
                Create_String(value.get(), this->*text.member);
                // Set even when the value was not a string, so such an entry is not kept among the
                // others either.
                modelled = true;
            }
        }
        if (modelled)
            continue;
        if (key == "CreationDate")
            creationDate_ = ReadDate(value.get());
        else if (key == "ModDate")
            modDate_ = ReadDate(value.get());
        else if (key == "Trapped") {
            // Cleared first, so a value that is not a name leaves it empty and BuildDictionary
            // then writes no /Trapped.
            trapped.clear();
            Create_Name(value.get(), trapped);
        } else
            otherEntries_[key] = std::shared_ptr<PDFObject>(value->Clone());
    }
}

PDFDate FileInfo::GetCreationDate() const
{
    // The fallback is not stored: HasCreationDate stays false and a later call can give a later
    // time.
    return creationDate_ ? *creationDate_ : Now();
}

PDFDate FileInfo::GetModDate() const
{
    return modDate_ ? *modDate_ : Now();
}

std::shared_ptr<PDFObjectDictionary> FileInfo::BuildDictionary(const FileInfoSaveOptions& options,
    const DateClock* clock)
{
    // The options overwrite the members themselves, so they outlast this save; an empty one
    // changes nothing.
    if (!options.title.empty())
        title = options.title;
    if (!options.author.empty())
        author = options.author;
    if (!options.applicationName.empty())
        creator = producer = options.applicationName;

    auto dictionary = std::make_shared<PDFObjectDictionary>();
    // Unknown entries first, so that the modelled ones always win.
    for (const auto& [key, value] : otherEntries_) {
        if (value)
            dictionary->Set(key, *value);
    }
    for (const TextKey& text : kTextKeys) {
        // An empty text is left out, so clearing a member removes its entry from the saved
        // dictionary.
        if (!(this->*text.member).empty())
            dictionary->Adopt(text.key, PDFObjectLiteral::FromText(this->*text.member));
    }
    // The filled-in date is stored, so later saves repeat it, while the modification date is
    // stamped anew each time.
    if (!creationDate_)
        SetCreationDate(Now(clock));
    dictionary->Adopt("CreationDate", PDFObjectLiteral::FromText(AnsiToWString(creationDate_->ToString())));
    SetModDate(Now(clock));
    dictionary->Adopt("ModDate", PDFObjectLiteral::FromText(AnsiToWString(modDate_->ToString())));
    if (!trapped.empty())
        dictionary->Adopt("Trapped", new PDFObjectName(WStringToAnsi(trapped)));
    return dictionary;
}

} // namespace Core
