/*
 * Runs a PDF stream's filters in order, replacing the stream's data with each step's output. A
 * table ties filter names and kinds to decode and encode functions; decoding looks rows up by
 * name, encoding by kind. DecodeStreamFilters settles the filters and their parameters, and
 * ApplyFilter gives each step the bytes that the previous one left in the stream. The stage
 * functions adapt the codecs to one signature and supply defaults for parameters that are not
 * given. The first failing step ends the chain, and the stream is then not marked as decoded.
 */
#include "streams/FilterChain.h"

#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "filters/CCITTFaxDecoder.h"
#include "filters/Codecs.h"
#include "filters/Flate_Filter.h"
#include "filters/ImageCodecs.h"
#include "filters/LZW_Filter.h"

#include <limits>
#include <memory>
#include <string>

namespace Core {
namespace {

const PDFObject* Resolve(const PDFObject* object, IPDFFile* file)
{
    // ResolveObject takes a non-const object, so the cast is confined to this helper and the rest
    // of the chain can work with const pointers.
    return ResolveObject(const_cast<PDFObject*>(object), file);
}

// Out-of-range numbers become the nearest 32-bit value; the decoders reject
// absurd sizes themselves.
int32_t ClampToInt32(int64_t v)
{
    // A plain conversion would keep only the low 32 bits, turning 4294967297 into a plausible 1;
    // clamping gives 2147483647 instead.
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Reads one step's parameters. A null dictionary or a value of the wrong type gives the fallback,
// so the stages need no checks of their own. It keeps bare pointers, so the dictionary and file
// must outlive it.
class Parameters {
public:
    Parameters(const PDFObjectDictionary* dictionary, IPDFFile* file) : dictionary_(dictionary), file_(file) {}

    int32_t Int(std::string_view key, int32_t fallback) const
    {
        const PDFObject* value = Value(key);
        if (!value || !value->IsNumber())
            return fallback;
        return ClampToInt32(GetIntegerValue(value));
    }
    bool Flag(std::string_view key, bool fallback) const
    {
        const auto* value = PDFObjectCast<PDFObjectBool>(Value(key));
        return value ? value->GetValue() : fallback;
    }

    // The entry as it stands, a reference not resolved.
    const PDFObject* Raw(std::string_view key) const { return dictionary_ ? dictionary_->Get(key) : nullptr; }

private:
    const PDFObject* Value(std::string_view key) const
    {
        return dictionary_ ? Resolve(dictionary_->Get(key), file_) : nullptr;
    }
    const PDFObjectDictionary* dictionary_;
    IPDFFile* file_;
};

// What one stage of the chain reads.
struct StageInput {
    // The members are references and borrowed pointers, valid for one ApplyFilter call. The stream
    // is here because CCITT decoding also reads its Height entry.
    PDFObjectStream& stream;
    const Parameters& parameters;
    IPDFFile* file;
    const ComponentCheck& acceptJpeg2000;
    const uint8_t* data;
    int32_t length;
};

bool DecodeAHx(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    return ASCIIHexDecode(in.data, in.length, out, outLength);
}

bool DecodeA85(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    return ASCII85Decode(in.data, in.length, out, outLength);
}

bool DecodeRL(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    return RunLengthDecode(in.data, in.length, out, outLength);
}

bool DecodeLZW(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    const Parameters& p = in.parameters;
    // The table (about 53 KB) is too large for the stack of every caller.
    auto lzw = std::make_unique<CLZW_Filter>(p.Int("Predictor", 1), p.Int("Columns", 1), p.Int("Colors", 1),
        p.Int("BitsPerComponent", 8), p.Int("EarlyChange", 1));
    return lzw->DecodeBytes(in.data, in.length, out, outLength);
}

bool DecodeFlate(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    const Parameters& p = in.parameters;
    CFlate_Filter flate(p.Int("Predictor", 1), p.Int("Columns", 1), p.Int("Colors", 1), p.Int("BitsPerComponent", 8));
    return flate.DecodeBytes(in.data, in.length, out, outLength);
}

bool DecodeCCITT(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    // A numeric Rows parameter wins over Height: with Height 2200 and no Rows the decoder gets
    // 2200, and with neither it gets 0.
    const Parameters& p = in.parameters;
    // /Rows defaults to the image's /Height.
    int32_t rows = 0;
    const PDFObject* height = Resolve(in.stream.GetEntry("Height"), in.file);
    if (height && height->IsNumber())
        rows = ClampToInt32(GetIntegerValue(height));
    const CCITTFaxDecoder fax(p.Int("K", 0), p.Flag("EndOfLine", false), p.Flag("EncodedByteAlign", false),
        p.Int("Columns", 1728), p.Int("Rows", rows), p.Flag("EndOfBlock", true), p.Flag("BlackIs1", false));
    return fax.Decode(in.data, in.length, out, outLength);
}

// How deep /JBIG2Globals streams are being decoded on this thread: a globals
// stream that is itself JBIG2 data naming globals (possibly itself) would
// otherwise recurse without end.
thread_local int t_globalsDepth = 0;

bool DecodeJBIG2Stage(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    // Read unresolved because only an indirect reference counts as globals; any other value, or
    // none, decodes the data alone.
    const PDFObject* globalsEntry = in.parameters.Raw("JBIG2Globals");
    if (!PDFObjectCast<PDFObjectReference>(globalsEntry))
        return DecodeJBIG2(in.data, in.length, out, outLength);
    // The globals stream belongs to the file's object store, which lets it
    // be decoded in place like any other stream.
    auto* globals = const_cast<PDFObjectStream*>(PDFObjectCast<PDFObjectStream>(Resolve(globalsEntry, in.file)));
    // If A names globals B, and B is JBIG2 data naming B again, the inner call finds the depth at
    // 1 and returns false. Nested JBIG2 data without a globals reference has already been decoded
    // above and is not affected.
    if (!globals || !in.file || t_globalsDepth > 0)
        return false;
    ++t_globalsDepth;
    const bool decoded = in.file->Decode_Stream(*globals);
    --t_globalsDepth;
    if (!decoded)
        return false;
    // Held in 64 bits so that the sum below cannot overflow before it is tested: 2147483000 + 1000
    // is refused, because the joined length must fit the decoder's 32-bit argument.
    const int64_t globalsLength = globals->GetData() ? globals->GetDataLength() : 0;
    std::string joined;
    if (globalsLength + in.length > std::numeric_limits<int32_t>::max())
        return false;
    joined.reserve(size_t(globalsLength + in.length));
    // The globals go first because the segments of the image data refer back to them.
    joined.append(reinterpret_cast<const char*>(globals->GetData()), size_t(globalsLength));
    joined.append(reinterpret_cast<const char*>(in.data), size_t(in.length));
    // Only after the append, since joined now holds its own copy of these bytes.
    globals->FreeData();
    return DecodeJBIG2(reinterpret_cast<const uint8_t*>(joined.data()), int32_t(joined.size()), out, outLength);
}

bool DecodeDCTStage(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    return DecodeImageCodestream(in.data, in.length, out, outLength, nullptr);
}

bool DecodeJPXStage(const StageInput& in, uint8_t*& out, int32_t& outLength)
{
    // Shares its decoder with DCT; only this stage passes on the caller's component check, while
    // DCT passes none.
    return DecodeImageCodestream(in.data, in.length, out, outLength, in.acceptJpeg2000);
}

// One row per filter. The decoders hand over a new array; the chain makes it
// the stream's data after the step, except for the image codecs, whose
// failure keeps the data as it was. Crypt has nothing to do: decryption
// happened before the decode step. The rows are in the order names are
// compared.
struct FilterStage {
    const char* longName;
    const char* shortName; // accepted when decoding only
    int32_t kind;          // numbering of PDFObjectStream::GetFilterKind
    bool (*decode)(const StageInput&, uint8_t*&, int32_t&);
    bool (*encode)(const uint8_t*, int32_t, uint8_t*&, int32_t&);
    bool keepDataOnFailure;
};

// A null decode function makes the step succeed without touching the data, and a null encode
// function means that the filter can only be decoded.
const FilterStage kFilterStages[] = {
    {"ASCIIHexDecode", "AHx", EFK_ASCIIHex, DecodeAHx, ASCIIHexEncode, false},
    {"ASCII85Decode", "A85", EFK_ASCII85, DecodeA85, ASCII85Encode, false},
    {"LZWDecode", "LZW", EFK_LZW, DecodeLZW, nullptr, false},
    {"FlateDecode", "Fl", EFK_Flate, DecodeFlate, FlateEncode, false},
    {"RunLengthDecode", "RL", EFK_RunLength, DecodeRL, RunLengthEncode, false},
    {"CCITTFaxDecode", "CCF", EFK_CCITTFax, DecodeCCITT, nullptr, false},
    {"JBIG2Decode", nullptr, EFK_JBIG2, DecodeJBIG2Stage, nullptr, false},
    {"DCTDecode", "DCT", EFK_DCT, DecodeDCTStage, nullptr, true},
    {"JPXDecode", nullptr, EFK_JPX, DecodeJPXStage, nullptr, true},
    {"Crypt", nullptr, EFK_None, nullptr, nullptr, false},
};

const FilterStage* FindStage(std::string_view name)
{
    // The null test must come first, since comparing a string_view with a null pointer is
    // undefined.
    for (const FilterStage& stage : kFilterStages)
        if (name == stage.longName || (stage.shortName && name == stage.shortName))
            return &stage;
    return nullptr;
}

bool ApplyFilter(PDFObjectStream& stream, const std::string& name, const PDFObjectDictionary* parms, IPDFFile* file,
    const ComponentCheck& acceptJpeg2000)
{
    const FilterStage* stage = FindStage(name);
    // An unknown filter fails before the stream's data is touched.
    if (!stage)
        return false;
    if (!stage->decode)
        return true;
    const Parameters parameters(parms, file);
    const uint8_t* data = stream.GetData();
    const StageInput in{stream, parameters, file, acceptJpeg2000, data, data ? stream.GetDataLength() : 0};
    uint8_t* out = nullptr;
    int32_t outLength = 0;
    const bool ok = stage->decode(in, out, outLength);
    // Takes ownership at once, so output from a failed image codec is freed even though it is not
    // stored.
    std::unique_ptr<uint8_t[]> decoded(out);
    // Replaced only after decoding, because the stage reads the stream's current bytes. A failed
    // Flate step stores whatever output it produced, or null with length 0; a failed DCT step
    // leaves the encoded image in place.
    if (ok || !stage->keepDataOnFailure)
        stream.SetData(std::move(decoded), out ? outLength : 0);
    return ok;
}

// EFK_None matches no row, so the Crypt entry cannot be found by kind.
const FilterStage* FindStage(int32_t kind)
{
    for (const FilterStage& stage : kFilterStages)
        if (kind != EFK_None && stage.kind == kind)
            return &stage;
    return nullptr;
}

} // namespace

const char* FilterLongName(std::string_view name)
{
    // Turns "Fl" into "FlateDecode" and leaves a long name as it is; an unknown name gives null.
    // The result points into the static table, so callers must not free it.
    const FilterStage* stage = FindStage(name);
    return stage ? stage->longName : nullptr;
}

bool HasFilterEncoder(int32_t kind)
{
    const FilterStage* stage = FindStage(kind);
    return stage && stage->encode;
}

bool EncodeWithFilter(int32_t kind, const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    // Cleared first, so a kind without an encoder, such as LZW, returns false with null and 0
    // instead of the caller's old values.
    out = nullptr;
    outLength = 0;
    const FilterStage* stage = FindStage(kind);
    return stage && stage->encode && stage->encode(data, length, out, outLength);
}

const PDFObjectDictionary* GetDecodeParmsDictionary(const PDFObject* value, IPDFFile* file)
{
    value = Resolve(value, file);
    if (const auto* dictionary = PDFObjectCast<PDFObjectDictionary>(value))
        return dictionary;
    // For an array only the first element counts, which suits a stream with a single filter.
    if (const auto* array = PDFObjectCast<PDFObjectArray>(value))
        return PDFObjectCast<PDFObjectDictionary>(Resolve(array->Get(0), file));
    return nullptr;
}

bool HasSingleFilter(const PDFObjectStream& stream, IPDFFile* file, std::string_view name)
{
    // Names are compared as written: a stream whose filter is "Fl" does not match "FlateDecode".
    // An array qualifies only with exactly one element.
    if (const PDFObjectName* single = stream.GetFilterName())
        return single->GetValue() == name;
    const PDFObjectArray* array = stream.GetFilterArray();
    if (!array || array->GetCount() != 1)
        return false;
    const auto* element = PDFObjectCast<PDFObjectName>(Resolve(array->Get(0), file));
    return element && element->GetValue() == name;
}

bool DecodeStreamFilters(PDFObjectStream& stream, IPDFFile* file, const ComponentCheck& acceptJpeg2000)
{
    // Settled first because the branches below handle only a direct name or array. A reference
    // that leads to nothing or to a null object means no filter, while any other type, such as a
    // number, is an error.
    if (const PDFObjectReference* reference = stream.GetFilterReference()) {
        const PDFObject* resolved = Resolve(reference, file);
        if (PDFObjectCast<PDFObjectName>(resolved) || PDFObjectCast<PDFObjectArray>(resolved))
            stream.SetFilter(resolved); // the stream now holds the filter itself
        else if (resolved && resolved->GetType() != EPOT_Null)
            return false;
        else
            stream.SetFilter(nullptr);
    }

    if (const PDFObjectName* single = stream.GetFilterName()) {
        const PDFObjectDictionary* parms = stream.GetDecodeParmsDictionary();
        if (!parms) {
            if (const PDFObjectArray* array = stream.GetDecodeParmsArray())
                parms = PDFObjectCast<PDFObjectDictionary>(Resolve(array->Get(0), file));
            else if (const PDFObjectReference* reference = stream.GetDecodeParmsReference())
                parms = GetDecodeParmsDictionary(reference, file);
        }
        const std::string name = single->GetValue();
        if (!ApplyFilter(stream, name, parms, file, acceptJpeg2000))
            return false;
    } else if (const PDFObjectArray* filters = stream.GetFilterArray()) {
        // A /DecodeParms dictionary or reference is not used with a /Filter array.
        const PDFObjectArray* parmsArray = stream.GetDecodeParmsArray();
        for (size_t i = 0; i < filters->GetCount(); ++i) {
            const auto* name = PDFObjectCast<PDFObjectName>(Resolve(filters->Get(i), file));
            if (!name)
                return false;
            // Parameters pair with filters by position. For [ASCII85Decode FlateDecode] with
            // [null, dictionary], step 0 uses defaults and step 1 gets the dictionary; a parameter
            // array that is too short leaves the later steps on defaults.
            const PDFObjectDictionary* parms = parmsArray && i < parmsArray->GetCount()
                ? PDFObjectCast<PDFObjectDictionary>(Resolve(parmsArray->Get(i), file))
                : nullptr;
            const std::string filterName = name->GetValue();
            if (!ApplyFilter(stream, filterName, parms, file, acceptJpeg2000))
                return false;
        }
    }
    // Reached when every step succeeded, and also when there is no filter or an empty array, where
    // the data stays as it was. After a failure the load state is not set here, though earlier
    // steps may already have replaced the data.
    stream.SetLoadState(ESLS_Decoded);
    return true;
}

} // namespace Core
