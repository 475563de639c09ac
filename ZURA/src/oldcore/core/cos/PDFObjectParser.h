// Builds Cos objects from the tokens of PDF file syntax: values, arrays,
// dictionaries, stream dictionaries (the data is skipped, not read) and
// indirect objects. The file loader parses through it; strings are handed to
// the file for decryption and a /Length given as a reference is resolved
// through the file. Every error is a core exception with its code, also for
// nesting deeper than Limits::kMaxObjectNesting. An array keeps at most
// Limits::kMaxArrayElements elements; the file is told of those left out.
#pragma once

#include "base/Limits.h"
#include "cos/PDFObject.h"
#include "cos/Token.h"

#include <cstddef>
#include <deque>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Core {

class InputBuffer;

class PDFObjectParser {
public:
    // file may be null: strings are then kept as read and a /Length
    // reference stays unresolved.
    PDFObjectParser(InputBuffer& buffer, IPDFFile* file);
    ~PDFObjectParser();
    PDFObjectParser(const PDFObjectParser&) = delete;
    PDFObjectParser& operator=(const PDFObjectParser&) = delete;

    // Lenient reading, for objects the strict reading refused: inside
    // arrays and dictionaries a token that cannot be read (a stray ")",
    // "{", "}" or a byte of 128 and above, an unknown keyword), a key that
    // is no name and a value that starts no object are skipped; the bytes of
    // a hexadecimal string that are no digits are left out; a keyword of the
    // file structure ("endobj", "stream", ...) or the end of the data closes
    // every open array and dictionary, and ">>" closes an open array. What
    // remains of a damaged object is kept. The token rules themselves do not
    // change.
    void SetLenient(bool lenient) { lenient_ = lenient; }

    // The object a token starts (reading on for arrays, dictionaries and
    // streams); null for a null token. (number, generation) name the
    // enclosing indirect object; key is the dictionary key the value stands
    // under: a string under "Contents" is left for Load_Dictionary to
    // decrypt unless the dictionary is a signature's.
    std::unique_ptr<PDFObject> Get_Obj_From_Token(
        std::unique_ptr<CToken> token, uint32_t number, uint16_t generation, std::string_view key = {});
    // The same for a token read into a value (its bytes are moved out).
    std::unique_ptr<PDFObject> ObjectFromToken(TokenValue& token, uint32_t number, uint16_t generation,
        std::string_view key = {});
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

    // Arrays keep at most this many elements (Limits::kMaxArrayElements
    // unless set): the rest is stepped over byte by byte, not parsed, and
    // the file is told how much went.
    void SetArrayElementLimit(size_t limit) { arrayElementLimit_ = limit; }

    // The containers a parser gathers into (see EntriesAtDepth).
    struct Scratch;

private:
    class NestingGuard;

    // Decrypts the dictionary's direct /Contents string unless the
    // dictionary is a signature's.
    void DecryptContents(PDFObjectDictionary& dictionary, uint32_t number, uint16_t generation);
    std::unique_ptr<PDFObjectDictionary> LoadDictionaryLeniently(uint32_t number, uint16_t generation);
    std::unique_ptr<PDFObjectArray> LoadArrayLeniently(uint32_t number, uint16_t generation);
    // Reads the next token for the lenient readers into token: true with
    // one. False with closed set when the data ends or a structure keyword
    // (or, with dictionaryEndCloses, ">>") comes next, which is then left
    // unread; false with closed clear when unreadable bytes were skipped.
    bool NextTokenLeniently(TokenValue& token, bool dictionaryEndCloses, bool& closed);
    // With the cursor after a stream's data: true when "endstream" follows.
    bool EndstreamFollows();
    // With the cursor at the first byte of a stream's data whose /Length
    // does not end at "endstream": the length up to the keyword, recorded
    // as a repair; the cursor ends after the data.
    void RecoverStreamLength(PDFObjectStream& stream);
    // With the cursor after the elements an array keeps: skips the rest up
    // to and past its "]" and reports what was left out.
    void DropArrayTail(uint32_t number);
    // Steps over the bytes of the rest of an array and its "]", following
    // strings, comments and nested arrays and dictionaries by their
    // delimiters. Leniently, ">>" at the array's level, a keyword or the end
    // of the data ends it instead, left unread; strictly, the end of the
    // data is an error. True when any element was stepped over.
    bool SkipArrayTail();
    // After an integer: "G R" makes a reference; otherwise the integer.
    std::unique_ptr<PDFObject> IntegerOrReference(int64_t value);
    // Reads the next token into token when it is an integer; any other
    // kind, an unreadable token or the end of the data leaves the cursor
    // where it was.
    bool ReadIntegerIfNext(TokenValue& token);

    // What the dictionaries and arrays open at each depth have gathered so
    // far: their storage is reused from one object to the next (and from
    // one parser to the next on the same thread, as a file makes a parser
    // per object), and each container is made once, at its final size.
    PDFDictionaryEntries& EntriesAtDepth();
    std::vector<std::unique_ptr<PDFObject>>& ElementsAtDepth();

    InputBuffer& buffer_;
    IPDFFile* file_;
    std::unique_ptr<Scratch> scratch_;
    int depth_ = 0;
    bool lenient_ = false;
    size_t arrayElementLimit_ = Limits::kMaxArrayElements;
    // The object whose stream is being read, for diagnostics.
    uint32_t object_ = 0;
};

} // namespace Core
