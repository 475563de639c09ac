// Core::FileInfo: the document information dictionary (the trailer's /Info)
// held as wide strings and two dates. The document builds it when it loads;
// the function tables read and replace its strings and dates; every save
// writes it back with the modification date of the save. Entries the object
// does not model are kept as read and written back unchanged.
#pragma once

#include "navigation/PDFDate.h"

#include <map>
#include <memory>
#include <string>

namespace Core {

class IPDFFile;
class PDFFile;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectReference;

// What the application supplies when a document is opened.
struct FileInfoDefaults {
    std::u16string author;
    std::u16string applicationName;
};

// What the application supplies when a document is saved.
struct FileInfoSaveOptions {
    std::u16string author;
    std::u16string applicationName;
    std::u16string title;
};

class FileInfo {
public:
    FileInfo(IPDFFile* file, const FileInfoDefaults& defaults);
    FileInfo(IPDFFile* file, const PDFObjectDictionary& information, const FileInfoDefaults& defaults);

    // A non-empty author replaces author; a non-empty application name
    // replaces creator and producer; both non-empty stamp both dates now.
    void ApplyDefaults(const FileInfoDefaults& defaults);
    void Load(const PDFObjectDictionary& information);

    // Copies; an unset date gives the current local time.
    PDFDate GetCreationDate() const;
    PDFDate GetModDate() const;
    void SetCreationDate(const PDFDate& date) { creationDate_ = std::make_unique<PDFDate>(date); }
    void SetModDate(const PDFDate& date) { modDate_ = std::make_unique<PDFDate>(date); }
    bool HasCreationDate() const { return creationDate_ != nullptr; }
    bool HasModDate() const { return modDate_ != nullptr; }

    // Applies the options, fills a missing creation date, stamps the
    // modification date now and returns the dictionary to write. The
    // document's save stores it under the trailer's /Info. A clock given
    // (tests) replaces the system clock for both dates.
    std::shared_ptr<PDFObjectDictionary> BuildDictionary(const FileInfoSaveOptions& options,
        const DateClock* clock = nullptr);
    // Writes the dictionary into the file: over the object the trailer's
    // /Info names, else as a new object that /Info then names. The file's
    // header version becomes 1.7.
    void Save(const FileInfoSaveOptions& options, PDFFile& file, const DateClock* clock = nullptr);

    // Readers of one entry: false (member left alone) for a value of the
    // wrong kind.
    bool Create_String(PDFObject* value, std::u16string& out) const;
    bool Create_PDF_String(std::u16string& out, PDFObject* value) const;
    static bool Create_Name(PDFObject* value, std::u16string& out);

    std::u16string title;
    std::u16string author;
    std::u16string subject;
    std::u16string keywords;
    std::u16string creator;
    std::u16string producer;
    std::u16string trapped;

    // Entries of /Info other than the nine above, as read (clones).
    const std::map<std::string, std::shared_ptr<PDFObject>>& GetOtherEntries() const { return otherEntries_; }
    IPDFFile* GetFile() const { return file_; }

private:
    std::unique_ptr<PDFDate> ReadDate(PDFObject* value) const;

    IPDFFile* file_;
    std::unique_ptr<PDFDate> creationDate_;
    std::unique_ptr<PDFDate> modDate_;
    std::map<std::string, std::shared_ptr<PDFObject>> otherEntries_;
};

} // namespace Core
