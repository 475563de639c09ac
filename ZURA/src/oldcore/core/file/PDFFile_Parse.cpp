// Parsing objects from an input buffer positioned at the object: the
// object parser does the work, with this file resolving /Length references
// and decrypting strings.
#include "file/PDFFile.h"

#include "cos/InputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "file/PDFObjectStore.h"
#include "cos/PDFObject.h"
#include "cos/Token.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace Core {

namespace {

bool IsXrefStream(const PDFObject* value)
{
    const auto* stream = PDFObjectCast<PDFObjectStream>(value);
    const auto* type = stream ? PDFObjectCast<PDFObjectName>(stream->GetEntry("Type")) : nullptr;
    return type && type->GetValue() == "XRef";
}

} // namespace

std::shared_ptr<PDFObjectIndirect> PDFFile::Load_Indirect_Object(InputBuffer& buffer, int32_t number)
{
    return LoadIndirectObject(buffer, number, false);
}

std::shared_ptr<PDFObjectIndirect> PDFFile::LoadIndirectObject(InputBuffer& buffer, int32_t number, bool lenient)
{
    InputMark mark(buffer);
    PDFObjectParser parser(buffer, this);
    parser.SetLenient(lenient);
    std::shared_ptr<PDFObjectIndirect> parsed = parser.Load_Indirect_Object(static_cast<uint32_t>(number));
    if (IsEncrypted() && IsXrefStream(parsed->GetValue().get())) {
        // A cross-reference stream is never encrypted, its strings (/ID)
        // included: read it again without decryption.
        mark.Restore();
        PDFObjectParser plain(buffer, nullptr);
        plain.SetLenient(lenient);
        parsed = plain.Load_Indirect_Object(static_cast<uint32_t>(number));
        if (auto* stream = PDFObjectCast<PDFObjectStream>(parsed->GetValue().get()))
            ResolveStreamLength(*stream);
    }
    mark.Drop();
    if (!store_)
        CreateStore();
    // An object entered meanwhile (through a /Length inside its own parse)
    // stays the one callers hold.
    if (auto loaded = store_->FindLoaded(number))
        return loaded;
    std::shared_ptr<PDFObject> value = parsed->GetValue();
    if (!value)
        value = std::make_shared<PDFObjectNull>();
    return store_->EnterLoaded(number, parsed->GetGeneration(), std::move(value));
}

PDFObject* PDFFile::Get_Obj_From_Token(InputBuffer& buffer, std::unique_ptr<CToken> token, int32_t number,
    int32_t generation, const std::string& key)
{
    PDFObjectParser parser(buffer, this);
    return parser
        .Get_Obj_From_Token(std::move(token), static_cast<uint32_t>(number), static_cast<uint16_t>(generation), key)
        .release();
}

PDFObjectDictionary* PDFFile::Load_Dictionary(InputBuffer& buffer, int32_t number, int32_t generation)
{
    PDFObjectParser parser(buffer, this);
    return parser.Load_Dictionary(static_cast<uint32_t>(number), static_cast<uint16_t>(generation)).release();
}

PDFObjectArray* PDFFile::Load_Array(InputBuffer& buffer, int32_t number, int32_t generation)
{
    PDFObjectParser parser(buffer, this);
    return parser.Load_Array(static_cast<uint32_t>(number), static_cast<uint16_t>(generation)).release();
}

PDFObjectStream* PDFFile::Load_Stream_Description(InputBuffer& buffer, PDFObjectDictionary* dictionary)
{
    PDFObjectParser parser(buffer, this);
    return parser.Load_Stream_Description(*dictionary).release();
}

void PDFFile::MeasureStreamLength(PDFObjectStream& stream)
{
    // The data ends before the next "endstream", less the line end in front
    // of it.
    static constexpr char kEndstream[] = "endstream";
    constexpr int64_t keywordLength = sizeof kEndstream - 1;
    constexpr int64_t chunk = 65536;
    std::vector<uint8_t> block(static_cast<size_t>(chunk + keywordLength));
    const int64_t start = stream.GetDataOffset();
    int64_t position = start;
    int64_t end = -1;
    while (position < fileSize_ && end < 0) {
        const auto want = static_cast<int32_t>(std::min<int64_t>(chunk + keywordLength, fileSize_ - position));
        int32_t read = 0;
        if (!ReadAt(block.data(), want, position, read) || read <= 0)
            break;
        for (int32_t i = 0; i + keywordLength <= read; ++i) {
            if (std::memcmp(block.data() + i, kEndstream, keywordLength) == 0) {
                end = position + i;
                break;
            }
        }
        // Near the end of the file a block may be shorter than the keyword:
        // stop there rather than step backwards.
        if (read < want || read <= keywordLength)
            break;
        position += read - keywordLength + 1;
    }
    int64_t length = end < 0 ? 0 : end - start;
    uint8_t tail[2] = {0, 0};
    int32_t read = 0;
    if (length >= 2 && ReadAt(tail, 2, end - 2, read) && read == 2) {
        if (tail[1] == '\n')
            length -= tail[0] == '\r' ? 2 : 1;
        else if (tail[1] == '\r')
            length -= 1;
    } else if (length == 1 && ReadAt(tail, 1, end - 1, read) && read == 1 && (tail[0] == '\n' || tail[0] == '\r')) {
        length = 0;
    }
    stream.SetResolvedLength(static_cast<int32_t>(std::clamp<int64_t>(length, 0, std::numeric_limits<int32_t>::max())));
}

} // namespace Core
