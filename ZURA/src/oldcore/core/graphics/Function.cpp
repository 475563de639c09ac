/*
 * Turns PDF function objects into evaluable functions and writes them back as objects. Creation
 * resolves the object and goes by its kind: a dictionary gives an exponential or stitching
 * function, a stream a sampled or PostScript one, and an array one function per output. Domain and
 * Range are read first, since loading sizes its tables by the input count m and the output count n
 * they give. Evaluation then relies on the lengths checked while loading and does not test them
 * again. Input that is malformed gives either a null function or a load error, depending on where
 * it is found, so callers must expect both.
 */
#include "graphics/Function.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "cos/PDFObject.h"
#include "cos/IPDFFile.h"
#include "file/PDFFile.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>

namespace Core {

namespace {

// Bounds on outside input. Inputs and outputs: DeviceN has at most 32
// colorants, and its tint transform takes one input per colorant. Members of a stitching function
// or of an array: far beyond any real file, small enough that evaluation
// stays cheap. Nesting: stitching members are functions themselves.
constexpr int32_t kMaxInputs = 32;
// A sampled function blends the 2^k corners of the cell around its input,
// k being the inputs that fall between samples; past this many it blends the
// k + 1 corners of the simplex around the input instead, which agrees at
// every sample and along every edge of the cell and costs k steps, not 2^k.
constexpr int32_t kMaxMultilinearInputs = 8;
// Also the size of the buffer a stitching function evaluates its member into, so a larger n must
// be refused while loading.
constexpr int32_t kMaxOutputs = 32;
// Applied to stitching functions. An array is held to kMaxOutputs instead, because each of its
// members gives one output.
constexpr size_t kMaxMembers = 1024;
// Depth starts at 0 and is refused only above this value, so 17 levels can load.
constexpr int32_t kMaxNesting = 16;
// Sampled tables: the sample count times the outputs (each a read of up to
// 32 bits) is bounded, and the stream must hold every sample.
constexpr uint64_t kMaxSampleCount = uint64_t(1) << 26;

// Callers go on as if their check had passed once this is called, so it must not return.
[[noreturn]] void LoadError(const char* function)
{
    CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "Error while loading function");
}

// The numbers of an array object (references resolved); false when the
// object is no array or holds something else.
bool ReadNumbers(PDFObject* object, IPDFFile* file, std::vector<float>& out)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(object, file));
    if (!array)
        return false;
    // Collected apart from the result, so that a bad element halfway leaves the caller's vector as
    // it was.
    std::vector<float> values;
    values.reserve(array->GetCount());
    for (size_t i = 0; i < array->GetCount(); ++i) {
        PDFObject* element = ResolveObject(array->Get(i), file);
        if (!element || !element->IsNumber())
            return false;
        values.push_back(GetNumberValue(element));
    }
    out = std::move(values);
    return true;
}

// The entry with its reference resolved, or null. A value that is not a number gives null too, so
// callers treat it like a missing entry.
PDFObject* NumberEntry(PDFObject* object, IPDFFile* file)
{
    PDFObject* resolved = ResolveObject(object, file);
    return resolved && resolved->IsNumber() ? resolved : nullptr;
}

float Clip(float value, float low, float high)
{
    // NaN falls to the low end: a function result is always a number.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// Reads Domain and Range into the function; false when Domain is missing or
// either is malformed or beyond the bounds.
bool ReadDomainAndRange(Function& function, PDFObject* domain, PDFObject* range, IPDFFile* file)
{
    if (!domain || !ReadNumbers(domain, file, function.domain))
        return false;
    function.hasDomain = true;
    // Two numbers bound one input, so a Domain of 0 1 0 1 gives m = 2. The parity test below
    // refuses a bound without its partner.
    function.m = static_cast<int32_t>(function.domain.size() / 2);
    if (function.m < 1 || function.m > kMaxInputs || function.domain.size() % 2 != 0)
        return false;
    if (range) {
        if (!ReadNumbers(range, file, function.range) || function.range.size() % 2 != 0)
            return false;
        function.hasRange = true;
        // Final for stream functions. An exponential or stitching function may replace n when it
        // loads, from C0 and C1 or from its members. Without a Range n is left alone here.
        function.n = static_cast<int32_t>(function.range.size() / 2);
        if (function.n > kMaxOutputs)
            return false;
    }
    return true;
}

} // namespace

// The pointer overload reads m inputs and writes n outputs without knowing the lengths, so the
// vectors are sized for it here: missing inputs become 0 and surplus ones are dropped.
std::vector<float> Function::Evaluate(const std::vector<float>& inputs) const
{
    std::vector<float> in(inputs);
    in.resize(static_cast<size_t>(std::max(m, 1)), 0.0f);
    std::vector<float> out(static_cast<size_t>(std::max(n, 0)), 0.0f);
    Evaluate(in.data(), out.data());
    return out;
}

float Function::ClipToRange(float value, int32_t output) const
{
    // An exponential or stitching function can have more outputs than Range has pairs, as n is
    // settled after Range is read. Those outputs pass unclipped.
    if (!hasRange || static_cast<size_t>(2 * output + 1) >= range.size())
        return value;
    return Clip(value, range[2 * output], range[2 * output + 1]);
}

void Function::SaveCommon(PDFObjectDictionary& dictionary) const
{
    dictionary.Adopt("FunctionType", new PDFObjectInt(type));
    dictionary.Adopt("Domain", PDFObjectArray::OfReals(domain));
    if (hasRange)
        dictionary.Adopt("Range", PDFObjectArray::OfReals(range));
}

// Builds an unfiltered stream from the data, the common entries and the entries of the function's
// kind, adds it to the repository's file and returns a copy of what the file hands back for it.
std::unique_ptr<PDFObject> Function::SaveStream(Repository& repository, const std::string& data,
    const PDFObjectDictionary& entries) const
{
    auto bytes = std::make_unique<uint8_t[]>(data.size() + 1);
    std::copy(data.begin(), data.end(), bytes.get());
    auto stream = std::make_shared<PDFObjectStream>(std::move(bytes), static_cast<int32_t>(data.size()), EFK_None);
    PDFObjectDictionary common;
    SaveCommon(common);
    for (const auto& [key, value] : common.GetEntries())
        stream->SetEntry(key, *value);
    for (const auto& [key, value] : entries.GetEntries())
        stream->SetEntry(key, *value);
    return std::unique_ptr<PDFObject>(repository.GetFile().AddObject(stream)->Clone());
}

namespace {

// Reads the stream of a sampled or PostScript function. A stream whose data
// cannot be decoded makes no function, as a reference to a missing object
// makes none: the caller goes on without it. A malformed table stays a load
// error.
template <class Kind>
std::shared_ptr<Function> LoadLeniently(const std::shared_ptr<Kind>& function, PDFObjectStream& stream, IPDFFile* file)
{
    try {
        function->Load(stream, file);
    } catch (const CCore_Exception& error) {
        // Only unreadable stream data is forgiven. Any other error goes on to the caller as it was
        // thrown.
        if (error.GetCode() != ECE_StreamDataUnreadable)
            throw;
        RecordSkippedError({.sink = file,
                               .what = "a function's stream cannot be read",
                               .outcome = "the function is left out",
                               .object = stream.GetObjectNumber() ? int64_t(stream.GetObjectNumber()) : -1},
            error);
        return nullptr;
    }
    return function;
}

} // namespace

// The three public forms start the nesting count at 0. The private ones pass it on, so that the
// bound holds for the whole chain of members.
std::shared_ptr<Function> Function::Create(PDFObject* object, IPDFFile* file)
{
    return Create(object, file, 0);
}

std::shared_ptr<Function> Function::CreateFromDictionary(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    return CreateFromDictionary(dictionary, file, 0);
}

std::shared_ptr<Function> Function::CreateFromStream(PDFObjectStream& stream, IPDFFile* file)
{
    return CreateFromStream(stream, file, 0);
}

std::shared_ptr<Function> Function::Create(PDFObject* object, IPDFFile* file, int32_t depth)
{
    // An array can contain itself through a reference. The growing depth ends such a chain.
    if (depth > kMaxNesting)
        return nullptr;
    PDFObject* resolved = ResolveObject(object, file);
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(resolved))
        return CreateFromDictionary(*dictionary, file, depth);
    if (auto* stream = PDFObjectCast<PDFObjectStream>(resolved))
        return CreateFromStream(*stream, file, depth);
    auto* array = PDFObjectCast<PDFObjectArray>(resolved);
    if (!array || array->GetCount() == 0 || array->GetCount() > kMaxOutputs)
        return nullptr;
    auto functions = std::make_shared<ArrayOfFunctions>();
    // Marks an array in memory only: saving one writes a plain array and no FunctionType.
    functions->type = 5;
    for (size_t i = 0; i < array->GetCount(); ++i) {
        // One bad member refuses the whole array, since a gap would move the later outputs to
        // other positions.
        std::shared_ptr<Function> member = Create(array->Get(i), file, depth + 1);
        // Each member gives one output and takes the first member's inputs.
        if (!member || member->n != 1 || (i > 0 && member->m != functions->functions[0]->m))
            return nullptr;
        functions->functions.push_back(std::move(member));
    }
    functions->n = static_cast<int32_t>(functions->functions.size());
    functions->m = functions->functions[0]->m;
    return functions;
}

std::shared_ptr<Function> Function::CreateFromDictionary(PDFObjectDictionary& dictionary, IPDFFile* file, int32_t depth)
{
    // A stitching function can name itself among its members, so dictionaries count their depth as
    // well.
    if (depth > kMaxNesting)
        return nullptr;
    PDFObject* typeObject = NumberEntry(dictionary.Get("FunctionType"), file);
    if (!typeObject)
        return nullptr;
    const int64_t type = GetIntegerValue(typeObject);
    std::shared_ptr<Function> result;
    // Types 2 and 3 are described wholly by their dictionary. Types 0 and 4 need stream data and
    // are refused in a plain dictionary.
    if (type == 2) {
        auto function = std::make_shared<FunctionExponent>();
        if (!ReadDomainAndRange(*function, dictionary.Get("Domain"), dictionary.Get("Range"), file))
            return nullptr;
        function->Load(dictionary, file);
        result = function;
    } else if (type == 3) {
        auto function = std::make_shared<FunctionStitching>();
        if (!ReadDomainAndRange(*function, dictionary.Get("Domain"), dictionary.Get("Range"), file))
            return nullptr;
        function->Load(dictionary, file, depth);
        result = function;
    } else {
        return nullptr;
    }
    result->type = static_cast<int32_t>(type);
    return result;
}

std::shared_ptr<Function> Function::CreateFromStream(PDFObjectStream& stream, IPDFFile* file, int32_t)
{
    PDFObject* typeObject = NumberEntry(stream.GetEntry("FunctionType"), file);
    if (!typeObject)
        return nullptr;
    const int64_t type = GetIntegerValue(typeObject);
    if (type != 0 && type != 4)
        return nullptr;
    // Range is what gives a stream function its number of outputs, so without it neither the
    // sample table nor the results could be sized.
    PDFObject* range = stream.GetEntry("Range");
    if (!range)
        return nullptr;
    if (type == 0) {
        auto function = std::make_shared<FunctionSampled>();
        function->type = 0;
        if (!ReadDomainAndRange(*function, stream.GetEntry("Domain"), range, file) || function->n < 1)
            return nullptr;
        return LoadLeniently(function, stream, file);
    }
    auto function = std::make_shared<FunctionPostScript>();
    function->type = 4;
    if (!ReadDomainAndRange(*function, stream.GetEntry("Domain"), range, file) || function->n < 1)
        return nullptr;
    return LoadLeniently(function, stream, file);
}

// ---------------------------------------------------------------- sampled

void FunctionSampled::Load(PDFObjectStream& stream, IPDFFile* file)
{
    const char* where = "Core::FunctionSampled::Load";
    std::vector<float> sizes;
    PDFObject* bits = NumberEntry(stream.GetEntry("BitsPerSample"), file);
    // Size and BitsPerSample have no default, so a missing one is an error, while Order, Encode
    // and Decode may be absent.
    if (!ReadNumbers(stream.GetEntry("Size"), file, sizes) || !bits)
        LoadError(where);
    bitsPerSample = static_cast<int32_t>(GetIntegerValue(bits));
    // Any width up to 32 bits is read as a packed big-endian bit string
    // (12 included); others cannot be read.
    if (bitsPerSample < 1 || bitsPerSample > 32)
        LoadError(where);
    // Entries of Size past the m-th are ignored; the member keeps exactly m sizes.
    if (sizes.size() < static_cast<size_t>(m))
        LoadError(where);
    // The running count cannot overflow: it is at most 2^26 before each step and a size is at most
    // 2^26, so the product stays within 2^52 before it is tested.
    uint64_t count = static_cast<uint64_t>(n);
    size.clear();
    for (int32_t i = 0; i < m; ++i) {
        // Written as a negation so that NaN is refused along with sizes below 1.
        if (!(sizes[i] >= 1.0f) || sizes[i] > static_cast<float>(kMaxSampleCount))
            LoadError(where);
        size.push_back(static_cast<int32_t>(sizes[i]));
        count *= static_cast<uint64_t>(size.back());
        if (count > kMaxSampleCount)
            LoadError(where);
    }
    // Kept to be written back on saving. Evaluation interpolates linearly whatever the order is.
    if (PDFObject* orderObject = NumberEntry(stream.GetEntry("Order"), file))
        order = static_cast<int32_t>(GetIntegerValue(orderObject));
    if (stream.GetEntry("Encode")) {
        if (!ReadNumbers(stream.GetEntry("Encode"), file, encode) || encode.size() < 2 * static_cast<size_t>(m))
            LoadError(where);
        encode.resize(2 * static_cast<size_t>(m));
    } else {
        // By default the domain of an input spans its whole row of samples: a size of 5 encodes to
        // 0 through 4.
        encode.clear();
        for (int32_t i = 0; i < m; ++i) {
            encode.push_back(0.0f);
            encode.push_back(static_cast<float>(size[i] - 1));
        }
    }
    if (stream.GetEntry("Decode")) {
        if (!ReadNumbers(stream.GetEntry("Decode"), file, decode) || decode.size() < 2 * static_cast<size_t>(n))
            LoadError(where);
        decode.resize(2 * static_cast<size_t>(n));
    } else {
        // Without Decode the samples span Range, which already holds the 2n numbers needed here.
        decode = range;
    }
    samples = stream.GetDecodedData(file);
    // Every sample the table calls for must be there: evaluation reads any.
    if (samples.size() < SampleBytes())
        LoadError(where);
}

// The bytes the whole table takes. Samples are packed without padding between them and only the
// end is rounded up: 5 samples of 12 bits are 60 bits, so 8 bytes.
size_t FunctionSampled::SampleBytes() const
{
    uint64_t count = static_cast<uint64_t>(n);
    for (int32_t s : size)
        count *= static_cast<uint64_t>(s);
    return static_cast<size_t>((count * static_cast<uint64_t>(bitsPerSample) + 7) / 8);
}

uint32_t FunctionSampled::Sample(uint64_t number) const
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    const uint64_t bit = number * static_cast<uint64_t>(bitsPerSample);
    // Widths of 8, 16, 24 and 32 bits start on a byte boundary, so whole bytes can be joined, high
    // byte first.
    if (bitsPerSample % 8 == 0 && bit % 8 == 0) {
        uint32_t value = 0;
        for (int32_t i = 0; i < bitsPerSample / 8; ++i)
            value = (value << 8) | bytes[bit / 8 + static_cast<uint64_t>(i)];
        return value;
    }
    uint64_t value = 0;
    // Other widths are gathered bit by bit from the high end of each byte. With 12 bits, sample 1
    // starts at bit 12, so it takes the low half of byte 1 and then all of byte 2.
    for (int32_t i = 0; i < bitsPerSample; ++i) {
        const uint64_t position = bit + static_cast<uint64_t>(i);
        value = (value << 1) | ((bytes[position / 8] >> (7 - position % 8)) & 1u);
    }
    return static_cast<uint32_t>(value);
}

// Finds the table cell around the inputs, then blends the samples at its corners for each output.
// Inputs that land on a sample take no part in the blend, which keeps the number of corners down.
void FunctionSampled::Evaluate(const float* inputs, float* outputs) const
{
    int32_t low[kMaxInputs];
    float fraction[kMaxInputs];
    // The distance in the table from one sample of each input to the next,
    // and the inputs that fall between two samples.
    uint64_t strideOf[kMaxInputs];
    int32_t between[kMaxInputs];
    int32_t k = 0;
    // The outputs of one grid point lie side by side and the first input varies fastest. With n =
    // 3 and sizes 4 and 5 the strides are 3 and 12.
    uint64_t stride = static_cast<uint64_t>(n);
    uint64_t base = 0;
    for (int32_t i = 0; i < m; ++i) {
        const float d0 = domain[2 * i];
        const float d1 = domain[2 * i + 1];
        const float x = Clip(inputs[i], d0, d1);
        float e;
        // The ends are taken directly, so the division below is reached only with d0 < x < d1 and
        // an empty domain interval never divides by zero.
        if (x <= d0)
            e = encode[2 * i];
        else if (x >= d1)
            e = encode[2 * i + 1];
        else
            e = encode[2 * i] + (x - d0) * (encode[2 * i + 1] - encode[2 * i]) / (d1 - d0);
        // Encode may point outside the table, so the position is brought back to it. With size 4
        // and the default Encode, x = 0.5 in a domain of 0 1 gives e = 1.5: low sample 1, fraction
        // 0.5.
        e = Clip(e, 0.0f, static_cast<float>(size[i] - 1));
        low[i] = static_cast<int32_t>(e);
        fraction[i] = e - static_cast<float>(low[i]);
        strideOf[i] = stride;
        base += static_cast<uint64_t>(low[i]) * stride;
        // An input on a sample, or on the last one, needs no upper neighbour and is left out of k.
        if (low[i] + 1 < size[i] && fraction[i] > 0.0f)
            between[k++] = i;
        stride *= static_cast<uint64_t>(size[i]);
    }
    // Held in double because a float cannot represent 2^32 - 1 exactly.
    const double maxValue = std::ldexp(1.0, bitsPerSample) - 1.0;
    auto value = [&](uint64_t number, int32_t j) {
        const float d0 = decode[2 * j];
        const float d1 = decode[2 * j + 1];
        const uint32_t v = Sample(number + static_cast<uint64_t>(j));
        // The two extreme codes return the ends of Decode unchanged, free of rounding. With 8 bits
        // and a Decode of 0 1, code 51 gives 0.2.
        if (v == 0)
            return d0;
        if (static_cast<double>(v) >= maxValue)
            return d1;
        return static_cast<float>(d0 + static_cast<double>(v) * (d1 - d0) / maxValue);
    };
    if (k <= kMaxMultilinearInputs) {
        const int32_t corners = 1 << k;
        float values[1 << kMaxMultilinearInputs];
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t c = 0; c < corners; ++c) {
                // Bit b of the corner number chooses the upper neighbour of the b-th input in
                // between. With k = 0 the single corner is the sample itself.
                uint64_t number = base;
                for (int32_t b = 0; b < k; ++b)
                    number += (c >> b) & 1 ? strideOf[between[b]] : 0;
                values[c] = value(number, j);
            }
            // Reduce along the first input first: corner c and c + 2^b differ
            // in input b.
            int32_t width = corners;
            // Works in place, as a result goes to slot c only after slots 2c and 2c + 1 are read.
            // Corners 0, 10, 20, 30 with fractions 0.5 and 0.25 reduce to 5, 25 and then to 10.
            for (int32_t b = 0; b < k; ++b) {
                width /= 2;
                for (int32_t c = 0; c < width; ++c) {
                    const float a = values[2 * c];
                    const float h = values[2 * c + 1];
                    values[c] = a + (h - a) * fraction[between[b]];
                }
            }
            outputs[j] = ClipToRange(values[0], j);
        }
        return;
    }
    // The simplex walks from the low corner to the high one, raising the
    // inputs in the order of their fractions, largest first.
    std::sort(between, between + k, [&](int32_t a, int32_t b) { return fraction[a] > fraction[b]; });
    // The sorted order serves every output, as fractions and strides are looked up by input
    // number. Descending fractions matter: they make the weight of each corner, the drop from one
    // fraction to the next, at least zero, and the weights add up to 1. Fractions 0.75 and 0.25
    // would weigh three corners 0.25, 0.5 and 0.25.
    for (int32_t j = 0; j < n; ++j) {
        uint64_t number = base;
        float previous = value(number, j);
        float result = previous;
        for (int32_t b = 0; b < k; ++b) {
            number += strideOf[between[b]];
            const float next = value(number, j);
            result += (next - previous) * fraction[between[b]];
            previous = next;
        }
        outputs[j] = ClipToRange(result, j);
    }
}

std::unique_ptr<PDFObject> FunctionSampled::Save(Repository& repository) const
{
    // Range is required here as it is when a sampled function is read back.
    if (!hasDomain || !hasRange)
        return nullptr;
    PDFObjectDictionary entries;
    auto sizes = std::make_unique<PDFObjectArray>();
    for (int32_t s : size)
        sizes->Adopt(new PDFObjectInt(s));
    entries.Adopt("Size", std::move(sizes));
    entries.Adopt("BitsPerSample", new PDFObjectInt(bitsPerSample));
    entries.Adopt("Order", new PDFObjectInt(order));
    entries.Adopt("Encode", PDFObjectArray::OfReals(encode));
    entries.Adopt("Decode", PDFObjectArray::OfReals(decode));
    // The samples are written at the width they were read in, so nothing is quantised again. Bytes
    // past the table's end are dropped.
    return SaveStream(repository, samples.substr(0, std::min(SampleBytes(), samples.size())), entries);
}

// ---------------------------------------------------------------- exponential

void FunctionExponent::Load(PDFObjectDictionary& dictionary, IPDFFile* file)
{
    const char* where = "Core::FunctionExponent::Load";
    PDFObject* exponentObject = NumberEntry(dictionary.Get("N"), file);
    if (!exponentObject)
        LoadError(where);
    exponent = GetNumberValue(exponentObject);
    // Range may have set n already. C0 and then C1 override it, so the length of C1 decides when
    // both are present.
    if (n < 1)
        n = 1;
    if (dictionary.Get("C0")) {
        if (!ReadNumbers(dictionary.Get("C0"), file, c0))
            LoadError(where);
        n = static_cast<int32_t>(c0.size());
    }
    if (dictionary.Get("C1")) {
        if (!ReadNumbers(dictionary.Get("C1"), file, c1))
            LoadError(where);
        n = static_cast<int32_t>(c1.size());
    }
    if (n < 1 || n > kMaxOutputs)
        LoadError(where);
    // C0 and C1 of other lengths than n: the missing values take the defaults.
    c0.resize(static_cast<size_t>(n), 0.0f);
    c1.resize(static_cast<size_t>(n), 1.0f);
}

// Only the first input is used. The power runs each output from C0 to C1: with N = 2, C0 = 0 and
// C1 = 8, an input of 0.5 gives 0.25 of the way, which is 2.
void FunctionExponent::Evaluate(const float* inputs, float* outputs) const
{
    const double x = Clip(inputs[0], domain[0], domain[1]);
    const double power = std::pow(x, static_cast<double>(exponent));
    for (int32_t i = 0; i < n; ++i) {
        const auto y = static_cast<float>(c0[i] + power * (c1[i] - c0[i]));
        outputs[i] = ClipToRange(y, i);
    }
}

std::unique_ptr<PDFObject> FunctionExponent::Save(Repository& repository) const
{
    if (!hasDomain)
        return nullptr;
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    SaveCommon(*dictionary);
    // Both arrays go out at their full length n, including values that were filled in by default.
    dictionary->Adopt("C0", PDFObjectArray::OfReals(c0));
    dictionary->Adopt("C1", PDFObjectArray::OfReals(c1));
    dictionary->Adopt("N", new PDFObjectReal(exponent));
    return std::unique_ptr<PDFObject>(repository.GetFile().AddObject(dictionary)->Clone());
}

// ---------------------------------------------------------------- stitching

void FunctionStitching::Load(PDFObjectDictionary& dictionary, IPDFFile* file, int32_t depth)
{
    const char* where = "Core::FunctionStitching::Load";
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(dictionary.Get("Functions"), file));
    if (!array || array->GetCount() > kMaxMembers)
        LoadError(where);
    for (size_t i = 0; i < array->GetCount(); ++i) {
        PDFObject* element = ResolveObject(array->Get(i), file);
        std::shared_ptr<Function> member;
        // Only dictionaries and streams can be members. An array is not accepted here, although
        // Create would take one.
        if (auto* d = PDFObjectCast<PDFObjectDictionary>(element))
            member = CreateFromDictionary(*d, file, depth + 1);
        else if (auto* s = PDFObjectCast<PDFObjectStream>(element))
            member = CreateFromStream(*s, file, depth + 1);
        if (member)
            functions.push_back(std::move(member));
    }
    // Members take one input and all give as many outputs as the first.
    if (functions.empty())
        LoadError(where);
    // Replaces the n that Range gave: the members decide how many outputs there are.
    n = functions[0]->n;
    for (const auto& member : functions) {
        if (member->m != 1 || member->n != n)
            LoadError(where);
    }
    std::vector<float> boundValues;
    if (!ReadNumbers(dictionary.Get("Bounds"), file, boundValues))
        LoadError(where);
    if (!ReadNumbers(dictionary.Get("Encode"), file, encode))
        LoadError(where);
    // k members need k - 1 bounds between them and 2k Encode numbers. Surplus values are cut off
    // below, and evaluation counts on these exact lengths.
    if (boundValues.size() + 1 < functions.size() || encode.size() < 2 * functions.size())
        LoadError(where);
    boundValues.resize(functions.size() - 1);
    bounds = std::move(boundValues);
    encode.resize(2 * functions.size());
}

// Picks the member whose interval holds the input, maps that interval onto the member's Encode
// pair and evaluates the member there.
void FunctionStitching::Evaluate(const float* inputs, float* outputs) const
{
    const float x = inputs[0];
    const size_t k = functions.size();
    size_t f = 0;
    // The outermost intervals end at the domain, so these stay in force where no bound replaces
    // them. A single member keeps both.
    float low = domain[0];
    float high = domain[1];
    if (k >= 2 && !bounds.empty()) {
        // An input equal to a bound belongs to the interval above it. With a Domain of 0 1 and one
        // bound at 0.5, an input of 0.5 goes to the second member.
        if (x < bounds[0]) {
            high = bounds[0];
        } else if (x >= bounds[k - 2]) {
            f = k - 1;
            low = bounds[k - 2];
        } else {
            // Looks through the inner intervals, which belong to members 1 to k - 2; the first and
            // last were handled above.
            for (size_t i = 0; i + 1 < k - 1; ++i) {
                if (x >= bounds[i] && x < bounds[i + 1]) {
                    f = i + 1;
                    low = bounds[i];
                    high = bounds[i + 1];
                    break;
                }
            }
        }
    }
    float t;
    // These comparisons also clip the input to the domain, and they leave the division only for
    // low < x < high, so an interval of no width is harmless. With low 0.5, high 1 and Encode 0 1,
    // an input of 0.75 gives t = 0.5.
    if (x <= low)
        t = encode[2 * f];
    else if (x >= high)
        t = encode[2 * f + 1];
    else
        t = encode[2 * f] + (x - low) * (encode[2 * f + 1] - encode[2 * f]) / (high - low);
    float values[kMaxOutputs];
    functions[f]->Evaluate(&t, values);
    // The member has applied its own Range by now; this function's Range is applied on top.
    for (int32_t i = 0; i < n; ++i)
        outputs[i] = ClipToRange(values[i], i);
}

std::unique_ptr<PDFObject> FunctionStitching::Save(Repository& repository) const
{
    if (!hasDomain || functions.empty())
        return nullptr;
    auto members = std::make_unique<PDFObjectArray>();
    for (const auto& member : functions) {
        std::unique_ptr<PDFObject> saved = member->Save(repository);
        // Members are matched with Bounds and Encode by position, so one that cannot be saved
        // makes the whole function unsavable.
        if (!saved)
            return nullptr;
        members->Adopt(std::move(saved));
    }
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    SaveCommon(*dictionary);
    dictionary->Adopt("Functions", std::move(members));
    dictionary->Adopt("Bounds", PDFObjectArray::OfReals(bounds));
    dictionary->Adopt("Encode", PDFObjectArray::OfReals(encode));
    return std::unique_ptr<PDFObject>(repository.GetFile().AddObject(dictionary)->Clone());
}

// ---------------------------------------------------------------- arrays

void ArrayOfFunctions::Evaluate(const float* inputs, float* outputs) const
{
    // Each member has exactly one output, checked on creation, so it writes its own slot and no
    // other. All of them read the same inputs, and clipping is left to the members.
    for (size_t i = 0; i < functions.size(); ++i)
        functions[i]->Evaluate(inputs, &outputs[i]);
}

std::unique_ptr<PDFObject> ArrayOfFunctions::Save(Repository& repository) const
{
    auto array = std::make_unique<PDFObjectArray>();
    for (const auto& member : functions) {
        std::unique_ptr<PDFObject> saved = member->Save(repository);
        if (!saved)
            return nullptr;
        array->Adopt(std::move(saved));
    }
    // The array is returned as a direct object and not added to the file, unlike the dictionaries
    // and streams the other kinds save.
    return array;
}

} // namespace Core
