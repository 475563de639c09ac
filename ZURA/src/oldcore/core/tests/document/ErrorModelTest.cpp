// The core raises its own exception family everywhere: each error carries
// the class of its area and the code of its kind, and keeps the message
// callers compare.
#include "base/Core_Exception.h"
#include "cos/PDFObject.h"
#include "crypt/CryptSettings.h"
#include "security/CryptSystem.h"
#include "fonts/CharacterEncodings.h"
#include "fonts/FontCMap.h"
#include "fonts/FontDictionary.h"
#include "graphics/Function.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Core;

namespace {

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so a wrong class
// becomes a failed expectation. Classes derived from T are accepted.
template <class T>
bool IsA(const CCore_Exception& error)
{
    return dynamic_cast<const T*>(&error) != nullptr;
}

// One row of the table below: a label for failure output, the action that must throw, and the
// class, code and exact text expected of the error. The class test is stored as a function because
// the type differs from row to row.
struct RaisingSite {
    const char* site;
    std::function<void()> raise;
    std::function<bool(const CCore_Exception&)> hasClass;
    int32_t code;
    std::string message;
};

// Holds the integers 0 to count - 1. Numbers(5) is one element short of the six that a matrix
// needs.
std::unique_ptr<PDFObjectArray> Numbers(int count)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (int i = 0; i < count; ++i)
        array->Adopt(new PDFObjectInt(i));
    return array;
}

// Packs four characters with the first in the highest byte: "lat2" becomes 0x6C617432. The array
// parameter of five, four letters and the terminator, rejects literals of another length at
// compile time.
std::uint32_t Tag(const char (&name)[5])
{
    return (std::uint32_t(name[0]) << 24) | (std::uint32_t(name[1]) << 16) | (std::uint32_t(name[2]) << 8)
        | std::uint32_t(name[3]);
}

} // namespace

TEST(ErrorModel, SitesRaiseTheirAreaClassAndKindCodeWithTheMessageUnchanged)
{
    const std::vector<RaisingSite> sites = {
        {"a five-number matrix", [] { Numbers(5)->GetMatrix(nullptr); }, IsA<CObjects_Exception>, ECE_WrongObjectValue,
            "Array not matrix"},
        {"a matrix with a name",
            [] {
                // The name brings the array to six elements, so the length is right and the error
                // has to come from the type of the last one.
                auto array = Numbers(5);
                array->Adopt(new PDFObjectName("x"));
                array->GetMatrix(nullptr);
            },
            IsA<CObjects_Exception>, ECE_WrongObjectType, "Bad object type."},
        {"a dictionary without /Subtype", [] { PDFObjectDictionary().GetSubtype(nullptr); }, IsA<CObjects_Exception>,
            ECE_MissingEntry, "Dictionary have not entry: Subtype"},
        {"stream data without a file",
            [] {
                // The raw state says that the data still has to be fetched, but the stream belongs
                // to no file, so the read fails.
                PDFObjectStream stream;
                stream.SetLoadState(ESLS_Raw);
                stream.GetDecodedData(nullptr);
            },
            IsA<CObjects_Exception>, ECE_StreamDataUnreadable, "Load Stream failed."},
        {"an encryption revision past 6",
            [] {
                CryptSettings settings;
                settings.revision = 7;
                settings.GetAlgorithmKind();
            },
            IsA<CPDF_File_Structure_Exception>, ECE_UnsupportedEncryption, "Unsupported CryptAlgorithm type"},
        {"an encryption dictionary without /U",
            [] {
                // The dictionary is left empty and the constructor itself must reject it, so no
                // handler comes into being.
                PDFObjectDictionary encrypt;
                CryptSystem handler(&encrypt, nullptr);
            },
            IsA<CPDF_File_Structure_Exception>, ECE_BadEncryptDictionary, "Wrong encryption dictionary structure"},
        {"a name decrypted",
            [] {
                // The null dictionary gets past the constructor; the error belongs to Decrypt,
                // which does not take names.
                CryptSystem handler(nullptr, nullptr);
                PDFObjectName name("N");
                handler.Decrypt(name, 4, 0);
            },
            IsA<CObjects_Exception>, ECE_WrongObjectType, "CryptSystem::Decrypt wrong object type"},
        {"a font dictionary without /BaseFont", [] { GetRequiredName(PDFObjectDictionary(), "BaseFont", nullptr); },
            IsA<CFont_Exception>, ECE_MissingEntry, "Dictionary have not entry: BaseFont"},
        {"a five-byte CMap code", [] { FontCMap::CodeToNumber("12345"); }, IsA<CFont_Exception>, ECE_WrongObjectValue,
            "cid value too big"},
        {"a charmap without an encoding table", [] { CreateCodeConverter(Tag("lat2")); }, IsA<CFont_Exception>,
            ECE_BadFontProgram, "bad font encoding"},
        {"a calculator that pops an empty stack",
            [] {
                // With m = 0 there are no inputs, so the stack starts empty and the null input
                // pointer fits. The program is well formed and parses; only running its pop
                // underflows.
                FunctionPostScript function;
                function.type = 4;
                function.m = 0;
                function.n = 1;
                function.hasRange = true;
                function.range = {0.0f, 1.0f};
                // A failed assertion here leaves only the lambda, so the loop would then also
                // report that the site raised nothing.
                ASSERT_TRUE(function.Parse("{ pop }"));
                float out = 0;
                function.Evaluate(nullptr, &out);
            },
            IsA<CResources_Exception>, ECE_FunctionFailed, "PostScript function: stack underflow"},
    };
    // The expectations do not stop the test, so one bad row leaves the others checked. The core
    // handler stands first, and the second one reports standard exceptions from outside that
    // family, which would mean a site bypasses the error model.
    for (const RaisingSite& s : sites) {
        try {
            s.raise();
            ADD_FAILURE() << s.site << " raised nothing";
        } catch (const CCore_Exception& error) {
            EXPECT_TRUE(s.hasClass(error)) << s.site << ": " << typeid(error).name();
            EXPECT_EQ(error.GetCode(), s.code) << s.site;
            EXPECT_EQ(std::string(error.what()), s.message) << s.site;
        } catch (const std::exception& error) {
            ADD_FAILURE() << s.site << " raised a plain " << typeid(error).name() << ": " << error.what();
        }
    }
}
