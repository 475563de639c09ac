// Core::PDFFileSpecification: a PDF file specification (the file an action
// points to, or the entry of an attachment) and Core::EmbeddedFile: one
// embedded file stream, or a file on disk that becomes one at the next save.
#pragma once

#include "navigation/PDFDate.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Core {

class IPDFFile;
class PDFObject;
class PDFObjectReference;

class EmbeddedFile {
public:
    EmbeddedFile();
    ~EmbeddedFile();

    // Takes size and dates from the file; false when it cannot be opened.
    bool SetFromFile(const std::u16string& path);
    void Load(PDFObject* entry, IPDFFile* file);
    void ReadParams(PDFObject* params, IPDFFile* file);
    // The stream's reference; a file on disk is written as a new Flate
    // stream first. Null when there is neither (nothing to write).
    [[nodiscard]] std::unique_ptr<PDFObjectReference> Save(IPDFFile* file);
    // Writes the content, decoded through the stream's whole filter chain,
    // or a copy of the pending source file. False on any failure.
    bool ExtractTo(const std::u16string& target, IPDFFile* file) const;
    // The decoded content; a CCore_Exception when it cannot be read.
    std::string ReadContent(IPDFFile* file) const;

    PDFDate GetCreationDate() const { return creationDate_; }
    void SetCreationDate(const PDFDate& date) { creationDate_ = date; }
    PDFDate GetModDate() const { return modDate_; }
    const std::u16string& GetSourcePath() const { return sourcePath_; }
    const std::shared_ptr<PDFObjectReference>& GetStreamReference() const { return stream_; }

    int64_t size = 0;

private:
    PDFDate creationDate_;
    PDFDate modDate_;
    std::u16string sourcePath_;
    std::shared_ptr<PDFObjectReference> stream_;
};

class PDFFileSpecification {
public:
    enum Slot { SlotF, SlotUF, SlotDOS, SlotMac, SlotUnix, SlotCount };

    PDFFileSpecification() = default;
    PDFFileSpecification(int32_t kind, const std::u16string& fileName);

    // Back to the state of a new, empty file entry: a plain file name (kind 0),
    // no names, no description, no embedded files, no collection item.
    PDFFileSpecification& InitEmpty();

    // Reads a string (a literal one names the file) or a dictionary, a
    // reference resolved; adds to what this file entry holds.
    void Load(PDFObject* object, IPDFFile* file);
    // A new file-specification object; embedded streams already in the file
    // are referenced again, pending files are written first.
    [[nodiscard]] std::unique_ptr<PDFObjectReference> Save(IPDFFile* file);

    void SetFileName(const std::u16string& name);
    // The name in OS form ('\\' separators, a drive with ':').
    std::u16string GetFileName() const;
    bool IsAbsolute() const;
    bool IsNetworkPath() const;
    // The name joined to the directory of documentPath unless absolute.
    std::u16string GetAbsolutePath(const std::u16string& documentPath) const;
    int64_t GetSize(const std::u16string& documentPath) const;

    std::u16string ToPDFPath(const std::u16string& name) const;
    std::u16string ToOSPath(const std::u16string& name) const;

    // The first of the F, UF and DOS slots that holds one.
    std::shared_ptr<EmbeddedFile> GetEmbeddedFile() const;
    void SetEmbeddedFile(std::shared_ptr<EmbeddedFile> file) { embedded_[SlotF] = std::move(file); }

    int32_t kind = 0;
    std::string fileName;
    std::u16string unicodeFileName;
    std::u16string description;
    // The dictionary had a /CI entry (a collection item).
    bool hasCollectionItem = false;

private:
    std::u16string PreferredName() const;

    std::shared_ptr<EmbeddedFile> embedded_[SlotCount];
};

} // namespace Core
