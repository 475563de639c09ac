/*
 * Decodes a PDF stream in place by running its filters in order, each reading the bytes the one
 * before it installed. DecodeStreamFilters first replaces an indirect /Filter by the object it
 * refers to, then pairs each filter name with its parameters and passes both to ApplyFilter, which
 * picks the codec and stores the result through Install. The first filter that fails ends the
 * chain with false: the stream keeps the data it holds at that point and is not marked as decoded.
 */
#include "filters/Filter_Chain.h"

#include "file/IPDFFile.h"
#include "cos/PDF_Objects.h"
#include "filters/CCITT_Fax_Decoder.h"
#include "filters/Codecs.h"
#include "filters/Flate_Filter.h"
#include "filters/LZW_Filter.h"

#include <limits>
#include <memory>
#include <string>

namespace Core {
namespace {

// The cast only serves ResolveObject's non-const parameter; the result is const again. Callers
// pass entries that may be absent and test the result for null.
const PDFObject* Resolve(const PDFObject* object, IPDFFile* file)
{
    return ResolveObject(const_cast<PDFObject*>(object), file);
}

// Out-of-range numbers become the nearest 32-bit value; the decoders reject
// absurd sizes themselves.
int32_t ClampToInt32(int64_t v)
{
    // A plain cast would wrap: 4294967297 would turn into 1, a believable size, where this gives
    // 2147483647.
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Filter numbers in the order the names are compared.
enum class FilterId { ASCIIHex, ASCII85, LZW, Flate, RunLength, CCITTFax, JBIG2, DCT, JPX, Crypt, Unknown };

FilterId IdentifyFilter(const std::string& name)
{
    static const struct {
        const char* longName;
        const char* shortName;
        FilterId id;
    } kNames[] = {
        {"ASCIIHexDecode", "AHx", FilterId::ASCIIHex}, {"ASCII85Decode", "A85", FilterId::ASCII85},
        {"LZWDecode", "LZW", FilterId::LZW}, {"FlateDecode", "Fl", FilterId::Flate},
        {"RunLengthDecode", "RL", FilterId::RunLength}, {"CCITTFaxDecode", "CCF", FilterId::CCITTFax},
        {"JBIG2Decode", nullptr, FilterId::JBIG2}, {"DCTDecode", "DCT", FilterId::DCT},
        {"JPXDecode", nullptr, FilterId::JPX}, {"Crypt", nullptr, FilterId::Crypt},
    };
    // Names match exactly, case included, in the long or the short form. The null test comes first
    // because comparing a std::string with a null pointer is undefined.
    for (const auto& n : kNames)
        if (name == n.longName || (n.shortName && name == n.shortName))
            return n.id;
    return FilterId::Unknown;
}

// Parameter lookup: an integer or a real for numbers, a boolean for flags;
// an absent key or a value of another kind leaves the default.
class Parameters {
public:
    Parameters(const PDFObjectDictionary* dictionary, IPDFFile* file) : m_dictionary(dictionary), m_file(file) {}

    int32_t Int(std::string_view key, int32_t fallback) const
    {
        const PDFObject* value = Value(key);
        if (!value || !value->IsNumber())
            return fallback;
        // A real number passes the test above too and is reduced to an integer here before it is
        // clamped.
        return ClampToInt32(GetIntegerValue(value));
    }
    bool Flag(std::string_view key, bool fallback) const
    {
        const auto* value = PDFObjectCast<PDFObjectBool>(Value(key));
        return value ? value->GetValue() : fallback;
    }

private:
    const PDFObject* Value(std::string_view key) const
    {
        // Without a dictionary each lookup gives null, so callers can pass null parameters and get
        // the defaults. Indirect values are resolved before their type is tested.
        return m_dictionary ? Resolve(m_dictionary->Get(key), m_file) : nullptr;
    }
    const PDFObjectDictionary* m_dictionary;
    IPDFFile* m_file;
};

using Decoded = std::unique_ptr<uint8_t[]>;

// Installs a decoder's output as the stream's data and passes its result on.
// (Call the decoder first: `out` is only set once it has run.)
bool Install(PDFObjectStream& stream, bool ok, uint8_t* out, int32_t length)
{
    // Takes ownership of the decoder's new[] array. The output is stored even when `ok` is false,
    // so the bytes decoded before an error stay available; a null output is stored with length 0.
    // It must run after the decoder, which still reads the old data.
    stream.SetData(Decoded(out), out ? length : 0);
    return ok;
}

// Runs one filter over the stream's current data. False means the filter failed, is unknown or has
// no decoder here; in the last two cases the data is untouched.
bool ApplyFilter(PDFObjectStream& stream, const std::string& name, const PDFObjectDictionary* parms, IPDFFile* file)
{
    const Parameters p(parms, file);
    const uint8_t* data = stream.GetData();
    const int32_t length = data ? stream.GetDataLength() : 0;
    uint8_t* out = nullptr;
    int32_t outLength = 0;
    switch (IdentifyFilter(name)) {
    case FilterId::ASCIIHex:
        {
        const bool ok = ASCIIHexDecode(data, length, out, outLength);
        return Install(stream, ok, out, outLength);
    }
    case FilterId::ASCII85:
        {
        const bool ok = ASCII85Decode(data, length, out, outLength);
        return Install(stream, ok, out, outLength);
    }
    case FilterId::RunLength:
        {
        const bool ok = RunLengthDecode(data, length, out, outLength);
        return Install(stream, ok, out, outLength);
    }
    case FilterId::LZW: {
        // The table (about 53 KB) is too large for the stack of every caller.
        auto lzw = std::make_unique<CLZW_Filter>(p.Int("Predictor", 1), p.Int("Columns", 1), p.Int("Colors", 1),
            p.Int("BitsPerComponent", 8), p.Int("EarlyChange", 1));
        {
        const bool ok = lzw->DecodeBytes(data, length, out, outLength);
        return Install(stream, ok, out, outLength);
    }
    }
    case FilterId::Flate: {
        CFlate_Filter flate(p.Int("Predictor", 1), p.Int("Columns", 1), p.Int("Colors", 1),
            p.Int("BitsPerComponent", 8));
        // Empty input succeeds with a null output, so the stream ends up with no data. Damage
        // after some bytes were inflated does not fail the step by itself.
        const bool ok = flate.DecodeBytes(data, length, out, outLength);
        return Install(stream, ok, out, outLength);
    }
    case FilterId::CCITTFax: {
        // /Rows defaults to the image's /Height.
        int32_t rows = 0;
        // This value is only the fallback: with /Height 800 and no /Rows the decoder gets 800,
        // with /Rows 600 it gets 600, and with neither it gets 0.
        const PDFObject* height = Resolve(stream.GetEntry("Height"), file);
        if (height && height->IsNumber())
            rows = ClampToInt32(GetIntegerValue(height));
        const CCITTFaxDecoder fax(p.Int("K", 0), p.Flag("EndOfLine", false), p.Flag("EncodedByteAlign", false),
            p.Int("Columns", 1728), p.Int("Rows", rows), p.Flag("EndOfBlock", true), p.Flag("BlackIs1", false));
        {
        const bool ok = fax.Decode(data, length, out, outLength);
        return Install(stream, ok, out, outLength);
    }
    }
    case FilterId::Crypt:
        return true; // decryption happened before the decode step
    // False stops the chain, but the output of earlier filters stays: /ASCII85Decode followed by
    // /DCTDecode leaves the binary JPEG data in the stream.
    case FilterId::JBIG2:
    case FilterId::DCT:
    case FilterId::JPX:
        // The image codecs are not part of the core yet: the data stays as it is.
        return false;
    case FilterId::Unknown:
        break;
    }
    return false;
}

} // namespace

// Accepts a dictionary or an array, direct or indirect; of an array only the first element counts.
// Anything else gives null, which ApplyFilter reads as all defaults.
const PDFObjectDictionary* GetDecodeParmsDictionary(const PDFObject* value, IPDFFile* file)
{
    value = Resolve(value, file);
    if (const auto* dictionary = PDFObjectCast<PDFObjectDictionary>(value))
        return dictionary;
    if (const auto* array = PDFObjectCast<PDFObjectArray>(value))
        return PDFObjectCast<PDFObjectDictionary>(Resolve(array->Get(0), file));
    return nullptr;
}

// A lone name and an array of one name are treated alike. The comparison is literal, so a stream
// filtered with "Fl" does not match "FlateDecode".
bool HasSingleFilter(const PDFObjectStream& stream, IPDFFile* file, std::string_view name)
{
    if (const PDFObjectName* single = stream.GetFilterName())
        return single->GetValue() == name;
    const PDFObjectArray* array = stream.GetFilterArray();
    if (!array || array->GetCount() != 1)
        return false;
    const auto* element = PDFObjectCast<PDFObjectName>(Resolve(array->Get(0), file));
    return element && element->GetValue() == name;
}

bool DecodeStreamFilters(PDFObjectStream& stream, IPDFFile* file, Image* image)
{
    (void)image; // only JPEG 2000 decoding reads it
    // This has to come first, because the branches below look only for a name or an array held by
    // the stream. A reference that leads to null or to nothing removes the filter, and the data
    // then counts as decoded unchanged; one that leads to another type fails.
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
        // A single filter may still have its parameters wrapped in an array or behind a reference;
        // the first array element is then the one that belongs to it.
        if (!parms) {
            if (const PDFObjectArray* array = stream.GetDecodeParmsArray())
                parms = PDFObjectCast<PDFObjectDictionary>(Resolve(array->Get(0), file));
            else if (const PDFObjectReference* reference = stream.GetDecodeParmsReference())
                parms = GetDecodeParmsDictionary(reference, file);
        }
        const std::string name = single->GetValue();
        if (!ApplyFilter(stream, name, parms, file))
            return false;
    } else if (const PDFObjectArray* filters = stream.GetFilterArray()) {
        // A /DecodeParms dictionary or reference is not used with a /Filter array.
        const PDFObjectArray* parmsArray = stream.GetDecodeParmsArray();
        for (size_t i = 0; i < filters->GetCount(); ++i) {
            const auto* name = PDFObjectCast<PDFObjectName>(Resolve(filters->Get(i), file));
            if (!name)
                return false;
            // Parameters are matched by index, and a missing or null entry means defaults. With
            // filters [A85 Fl] and parameters [null, Predictor 12], A85 gets null and Fl gets
            // predictor 12.
            const PDFObjectDictionary* parms = parmsArray && i < parmsArray->GetCount()
                ? PDFObjectCast<PDFObjectDictionary>(Resolve(parmsArray->Get(i), file))
                : nullptr;
            const std::string filterName = name->GetValue();
            // Each success has already replaced the stream's data, so the next pass reads this
            // filter's output; a later failure does not bring the earlier data back.
            if (!ApplyFilter(stream, filterName, parms, file))
                return false;
        }
    }
    // Also reached when the stream has no filter, whose data is already in its final form. The
    // state is set here but not tested on entry, so callers decide whether a stream still needs
    // decoding.
    stream.SetLoadState(ESLS_Decoded);
    return true;
}

} // namespace Core
