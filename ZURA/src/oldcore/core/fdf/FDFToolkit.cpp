// The seven FDF calls over Core::FDFDocument (see FDFToolkit.h). Every call
// catches what the document throws: nothing leaves them but a result code.
#include "fdf/FDFToolkit.h"

#include "fdf/FDFDocument.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace Core {

namespace {

// The two-call buffer protocol: the length into *needed, then the bytes
// followed by zeros to the end of the buffer when it is large enough.
int32_t CopyToFDFBuffer(const std::string& bytes, char* buffer, size_t size, size_t* needed)
{
    if (!needed || (!buffer && size > 0))
        return kFDFBadParameter;
    *needed = bytes.size();
    if (size < bytes.size())
        return kFDFBufferTooShort;
    if (size == 0)
        return kFDFOk;
    std::memcpy(buffer, bytes.data(), bytes.size());
    std::memset(buffer + bytes.size(), 0, size - bytes.size());
    return kFDFOk;
}

// The bytes of a value as passed: UTF-16BE (FE FF) up to the first 00 00
// pair on an even offset, so that its characters below U+0100, whose high
// byte is 00, do not end it; anything else up to its first zero byte.
std::string FDFValueBytes(const char* value)
{
    if (static_cast<uint8_t>(value[0]) == 0xFE && static_cast<uint8_t>(value[1]) == 0xFF) {
        size_t length = 2;
        while (value[length] != 0 || value[length + 1] != 0)
            length += 2;
        return std::string(value, length);
    }
    return std::string(value);
}

} // namespace

int32_t FDFCreate(FDFDoc* doc)
{
    if (!doc)
        return kFDFBadParameter;
    try {
        *doc = new FDFDocument();
        return kFDFOk;
    } catch (const std::exception&) {
        return kFDFFileError;
    }
}

int32_t FDFOpen(const char* path, int32_t, FDFDoc* doc)
{
    if (!path || !doc)
        return kFDFBadParameter;
    try {
        auto document = std::make_unique<FDFDocument>();
        const int32_t result = document->Load(path);
        if (result == kFDFOk)
            *doc = document.release();
        return result;
    } catch (const std::exception&) {
        return kFDFBadFDF;
    }
}

int32_t FDFNextFieldName(FDFDoc doc, const char* previous, char* buffer, size_t size, size_t* needed)
{
    if (!doc)
        return kFDFBadParameter;
    try {
        const auto& fields = doc->GetFields();
        size_t next = 0;
        if (previous && previous[0] != 0) {
            if (!doc->Find(previous, next))
                return kFDFFieldNotFound;
            ++next;
        }
        return CopyToFDFBuffer(next < fields.size() ? fields[next].name : std::string(), buffer, size, needed);
    } catch (const std::exception&) {
        return kFDFBadParameter;
    }
}

int32_t FDFGetValue(FDFDoc doc, const char* name, char* buffer, size_t size, size_t* needed)
{
    if (!doc || !name)
        return kFDFBadParameter;
    try {
        size_t index = 0;
        if (!doc->Find(name, index))
            return kFDFFieldNotFound;
        const FDFDocument::Field& field = doc->GetFields()[index];
        switch (field.kind) {
        case FDFDocument::ValueKind::None: {
            const int32_t result = CopyToFDFBuffer(std::string(), buffer, size, needed);
            return result == kFDFOk ? kFDFNoValue : result;
        }
        case FDFDocument::ValueKind::Unusable: return kFDFBadFDF;
        case FDFDocument::ValueKind::String:
        case FDFDocument::ValueKind::Name: break;
        }
        return CopyToFDFBuffer(field.bytes, buffer, size, needed);
    } catch (const std::exception&) {
        return kFDFBadParameter;
    }
}

int32_t FDFSetValue(FDFDoc doc, const char* name, const char* value, bool isName)
{
    if (!doc || !name || !value)
        return kFDFBadParameter;
    try {
        const FDFDocument::ValueKind kind = isName ? FDFDocument::ValueKind::Name : FDFDocument::ValueKind::String;
        std::string bytes = isName ? std::string(value) : FDFValueBytes(value);
        return doc->SetValue(name, std::move(bytes), kind) ? kFDFOk : kFDFBadParameter;
    } catch (const std::exception&) {
        return kFDFBadParameter;
    }
}

int32_t FDFSave(FDFDoc doc, const char* path)
{
    if (!doc || !path)
        return kFDFBadParameter;
    try {
        return doc->Save(path);
    } catch (const std::exception&) {
        return kFDFFileError;
    }
}

int32_t FDFClose(FDFDoc doc)
{
    if (!doc)
        return kFDFBadParameter;
    delete doc;
    return kFDFOk;
}

} // namespace Core
