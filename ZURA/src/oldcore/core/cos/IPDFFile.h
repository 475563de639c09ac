// What Cos objects, their holders and the object parser need of an open PDF
// file: resolving references, adding new indirect objects, bringing a
// stream's data to its decoded state and decrypting strings. Core::PDFFile
// implements it; tests implement it over a few objects in memory.
#pragma once

#include "base/Diagnostic_Sink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Core {

class PDFObject;
class PDFObjectReference;
class PDFObjectStream;
class PDFObjectString;

class IPDFFile : public IDiagnosticSink {
public:
    virtual ~IPDFFile() = default;

    // The object a reference names. Never null: a missing or unreadable
    // object is the shared null object (SharedNullObject). The result is
    // borrowed from the file until the next change: it stays owned by the
    // file and readable until the file ends or loads another, but once the
    // object is updated, or forgotten by a save, it is no longer the object's
    // value; load it again to see the current one.
    virtual PDFObject* LoadObjByRef(const PDFObjectReference& reference) = 0;

    // Makes the object a new indirect object of the file and returns a new
    // reference to it.
    virtual std::shared_ptr<PDFObjectReference> AddObject(std::shared_ptr<PDFObject> object) = 0;

    // Replaces the value of the indirect object with that number (the
    // document structures write their dictionaries back this way).
    virtual void UpdateObject(int32_t number, std::shared_ptr<PDFObject> object) = 0;

    // Reads, decrypts and decodes the stream's data up to load state 3.
    virtual bool Decode_Stream(PDFObjectStream& stream) = 0;

    // Decrypts a string read inside the indirect object (number, generation).
    // Files without a security handler leave it unchanged.
    virtual void DecryptString(PDFObjectString& string, uint32_t number, uint16_t generation) {}

    // Records damage that was survived (kind, object number or -1, file
    // offset or -1, what happened). Files without a list of diagnostics
    // ignore it.
    void ReportDiagnostic(DiagnosticKind kind, int64_t object, int64_t offset, const std::string& text) override {}
};

// The one null object that stands for every missing object. Created on first
// use, never freed; callers test its type and never delete it.
PDFObject* SharedNullObject();

// Resolves a reference through the file; any other object is returned as it
// is. A reference with no file to resolve it gives the shared null object.
PDFObject* ResolveObject(PDFObject* object, IPDFFile* file);

} // namespace Core
