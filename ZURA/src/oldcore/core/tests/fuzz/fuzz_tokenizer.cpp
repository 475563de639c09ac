// Fuzz target over the tokenizer and the object parser. The first byte picks
// what the rest is fed to: the token reader, the integer reader and peeks, or
// the object parser (values and indirect objects; with the byte's high bit
// set, read leniently as damaged objects are). Every object parsed is
// written back and the text parsed again, strictly, which must succeed. Any input may
// raise core exceptions; nothing else may escape, crash or hang.
#include "base/Core_Exception.h"
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "cos/PDFObject.h"
#include "cos/Token.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace Core;

namespace {

constexpr int kMaxSteps = 10000;

void ReadTokens(InputBuffer& buffer, bool create)
{
    for (int i = 0; i < kMaxSteps; ++i) {
        int kind = 0;
        std::unique_ptr<CToken> token = CToken::Try_Load_Token(buffer, ETK_Any, create, kind);
        if (create && !token)
            return;
    }
}

void ReadIntegersAndPeeks(InputBuffer& buffer)
{
    for (int i = 0; i < kMaxSteps; ++i) {
        int64_t value = 0;
        if (CToken::Peek_Token_Kind(buffer, ETK_Keyword, EKW_obj))
            CToken::Check_Keyword(buffer, EKW_obj);
        else if (!CToken::Load_Token_Int(buffer, value))
            return;
    }
}

// A stream inside an array or a dictionary is no valid PDF: the parser takes
// it (its "endstream" is left to the caller), but its written form cannot be
// read back inside a container.
bool HasNestedStream(const PDFObject& object, bool nested)
{
    if (auto* stream = PDFObjectCast<PDFObjectStream>(&object)) {
        if (nested)
            return true;
        const PDFObject* fields[] = {stream->GetFilterArray(), stream->GetDecodeParmsDictionary(),
            stream->GetDecodeParmsArray(), stream->GetFileFilterArray(), stream->GetFileDecodeParmsDictionary(),
            stream->GetFileDecodeParmsArray()};
        for (const PDFObject* field : fields) {
            if (field && HasNestedStream(*field, true))
                return true;
        }
        for (const auto& entry : stream->GetEntries()) {
            if (HasNestedStream(*entry.second, true))
                return true;
        }
        return false;
    }
    if (auto* array = PDFObjectCast<PDFObjectArray>(&object)) {
        for (size_t i = 0; i < array->GetCount(); ++i) {
            if (HasNestedStream(*array->Get(i), true))
                return true;
        }
    }
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(&object)) {
        for (const auto& entry : dictionary->GetEntries()) {
            if (HasNestedStream(*entry.second, true))
                return true;
        }
    }
    return false;
}

// Writing back an object and parsing the text again must work for every
// object the parser builds (keywords aside, which cannot be written).
void CheckRoundTrip(PDFObject& object)
{
    if (HasNestedStream(object, false))
        return;
    CMemory_Output_Buffer out(1024);
    try {
        object.Save(out, true);
    } catch (const CCore_Exception& e) {
        if (e.GetCode() == ECE_OperationNotPossible)
            return; // a keyword value
        throw;
    }
    const std::string text = out.GetString();
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    PDFObjectParser parser(buffer, nullptr);
    try {
        if (!parser.Load_Object(0, 0))
            std::abort();
    } catch (const CToken_Exception& e) {
        // A real of 2^63 or more is written without a point and reads back
        // as an integer out of range; anything else is a fault.
        if (std::string(e.what()).find("Number out of range") == std::string::npos)
            std::abort();
    }
}

void ParseObjects(InputBuffer& buffer, bool indirect, bool lenient)
{
    PDFObjectParser parser(buffer, nullptr);
    parser.SetLenient(lenient);
    for (int i = 0; i < kMaxSteps; ++i) {
        if (indirect) {
            int64_t number = 0;
            if (!CToken::Load_Token_Int(buffer, number))
                return;
            std::shared_ptr<PDFObjectIndirect> object = parser.Load_Indirect_Object(static_cast<uint32_t>(number));
            if (object->GetValue())
                CheckRoundTrip(*object->GetValue());
            CToken::Check_Keyword(buffer, EKW_endobj);
            continue;
        }
        std::unique_ptr<PDFObject> object = parser.Load_Object(0, 0);
        if (!object)
            return;
        CheckRoundTrip(*object);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0] % 5;
    const bool lenient = (data[0] & 0x80) != 0;
    MemoryInputBuffer buffer(data + 1, static_cast<int32_t>(size - 1));
    try {
        switch (mode) {
        case 0: ReadTokens(buffer, true); break;
        case 1: ReadTokens(buffer, false); break;
        case 2: ReadIntegersAndPeeks(buffer); break;
        case 3: ParseObjects(buffer, false, lenient); break;
        default: ParseObjects(buffer, true, lenient); break;
        }
    } catch (const CCore_Exception&) {
        // Bad input is reported as a core exception with its code.
    }
    return 0;
}
