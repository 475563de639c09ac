// Fuzz target over the security handler's reading of an encryption
// dictionary and its handling of stored data. The input is the text of an
// /Encrypt dictionary followed by bytes that are run through authentication
// and decryption as a string and as a stream. Refusals are std::logic_error
// (and core exceptions from the object parser); nothing else may escape,
// crash, read out of bounds or hang.
#include "base/Core_Exception.h"
#include "cos/InputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "cos/PDFObject.h"
#include "security/CryptSystem.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 100000)
        return 0;
    MemoryInputBuffer buffer(data, static_cast<int32_t>(size));
    std::unique_ptr<PDFObject> object;
    try {
        PDFObjectParser parser(buffer, nullptr);
        object = parser.Load_Object(0, 0);
    } catch (const CCore_Exception&) {
        return 0;
    }
    auto* dict = PDFObjectCast<PDFObjectDictionary>(object.get());
    if (!dict)
        return 0;
    PDFObjectArray ids;
    ids.Adopt(new PDFObjectHexString(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)));

    std::unique_ptr<CryptSystem> handler;
    try {
        handler = std::make_unique<CryptSystem>(dict, &ids);
    } catch (const CPDF_File_Structure_Exception&) {
        return 0;
    }
    // The rest of the input is the stored data.
    const std::string rest(reinterpret_cast<const char*>(data), size);
    handler->AuthenticateUser(u"");
    handler->AuthenticateUser(u"user");
    handler->AuthenticateOwner(u"owner");
    handler->GetSettings();

    PDFObjectLiteral string(rest);
    handler->Decrypt(string, 5, 0);
    PDFObjectStream stream(rest);
    stream.SetObjectId(5, 0);
    stream.SetDataOffset(10);
    handler->Decrypt(stream, 5, 0);

    PDFObjectLiteral plain(rest);
    handler->Encrypt(plain, 6, 0);
    bool remove = false;
    handler->BuildEncryptionDictionary(remove);
    handler->TakeWarnings();
    return 0;
}
