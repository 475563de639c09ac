// Builds Cos objects from the tokens of PDF file syntax: values, arrays,
// dictionaries, stream dictionaries (the data is skipped, not read) and
// indirect objects. The file loader parses through it; strings are handed to
// the file for decryption and a /Length given as a reference is resolved
// through the file. Every error is a core exception with its code, also for
// nesting deeper than kMaxNesting.
#pragma once

#include "cos/PDF_Objects.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Core {

class CToken;
class InputBuffer;

class PDFObjectParser {
public:
    // Arrays and dictionaries nested deeper than this raise
    // CToken_Exception 32 "Objects nested too deep": each level costs stack.
    static constexpr int kMaxNesting = 256;

    // file may be null: strings are then kept as read and a /Length
    // reference stays unresolved.
    PDFObjectParser(InputBuffer& buffer, IPDFFile* file) : m_buffer(buffer), m_file(file) {}

    // The object a token starts (reading on for arrays, dictionaries and
    // streams); null for a null token. (number, generation) name the
    // enclosing indirect object; key is the dictionary key the value stands
    // under: a string under "Contents" is left for Load_Dictionary to
    // decrypt unless the dictionary is a signature's.
    std::unique_ptr<PDFObject> Get_Obj_From_Token(
        std::unique_ptr<CToken> token, uint32_t number, uint16_t generation, std::string_view key = {});
    // After "<<", resp. "[".
    std::unique_ptr<PDFObjectDictionary> Load_Dictionary(uint32_t number, uint16_t generation);
    std::unique_ptr<PDFObjectArray> Load_Array(uint32_t number, uint16_t generation);
    // Before the keyword "stream": builds the stream from the dictionary and
    // skips its data (the data offset is recorded).
    std::unique_ptr<PDFObjectStream> Load_Stream_Description(const PDFObjectDictionary& dictionary);
    // Reads one token and the object it starts; null when the data ends.
    std::unique_ptr<PDFObject> Load_Object(uint32_t number, uint16_t generation);
    // After the object number: the generation, "obj" and the value, wrapped
    // in an indirect object. "endobj" is not consumed.
    std::shared_ptr<PDFObjectIndirect> Load_Indirect_Object(uint32_t number);

private:
    class NestingGuard;

    // Decrypts the dictionary's direct /Contents string unless the
    // dictionary is a signature's.
    void DecryptContents(PDFObjectDictionary& dictionary, uint32_t number, uint16_t generation);

    InputBuffer& m_buffer;
    IPDFFile* m_file;
    int m_depth = 0;
};

} // namespace Core
