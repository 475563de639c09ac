// The stream filter chain: dispatch by long and short names, parameter
// lookup and defaults, chaining of several filters, and what the data holds
// after a failing step.
#include "cos/InputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "cos/PDFObject.h"
#include "cos_test_file.h"
#include "filters/Codecs.h"
#include "filters/DecodeLimits.h"
#include "streams/FilterChain.h"
#include "filter_test_util.h"

#include <gtest/gtest.h>

using namespace filter_test;

namespace {

// Returns the one object written in text, owned by the caller. file may be null, as it is for
// objects that are parsed before they are put into a test file.
std::unique_ptr<Core::PDFObject> Parse(const std::string& text, Core::IPDFFile* file)
{
    Core::MemoryInputBuffer buffer(text.data(), int32_t(text.size()));
    Core::PDFObjectParser parser(buffer, file);
    return parser.Load_Object(0, 0);
}

// A stream in load state 2 with the given dictionary and data.
std::unique_ptr<Core::PDFObjectStream> MakeStream(const std::string& dictionary, const Bytes& data,
    Core::IPDFFile* file = nullptr)
{
    auto parsed = Parse(dictionary, file);
    // dict only borrows from parsed, so parsed has to stay alive until the stream has been built.
    auto* dict = Core::PDFObjectCast<Core::PDFObjectDictionary>(parsed.get());
    EXPECT_NE(dict, nullptr) << dictionary;
    auto stream = std::make_unique<Core::PDFObjectStream>(*dict);
    stream->SetData(data.data(), int32_t(data.size()));
    // Decoding starts from this state. The tests expect ESLS_Decoded after success and the
    // unchanged ESLS_Decrypted after a failure.
    stream->SetLoadState(Core::ESLS_Decrypted);
    return stream;
}

// A stream without a data buffer reads as empty Bytes, so it can be compared like the others.
Bytes DataOf(const Core::PDFObjectStream& s)
{
    return s.GetData() ? Bytes(s.GetData(), s.GetData() + s.GetDataLength()) : Bytes();
}

Bytes A85(const Bytes& in)
{
    uint8_t* out = nullptr;
    int32_t n = 0;
    Core::ASCII85Encode(in.data(), int32_t(in.size()), out, n);
    return Adopt(out, n);
}

Bytes Hex(const Bytes& in)
{
    uint8_t* out = nullptr;
    int32_t n = 0;
    Core::ASCIIHexEncode(in.data(), int32_t(in.size()), out, n);
    return Adopt(out, n);
}

// Two rows of 5 bytes with the PNG Up predictor.
const Bytes kPngRows = {2, 1, 2, 3, 4, 5, 2, 1, 1, 1, 1, 1};
// The tag bytes are gone, leaving 10 of 12 bytes. The second row is 1 1 1 1 1 added to the row
// above it: 2 3 4 5 6.
const Bytes kPngDecoded = {1, 2, 3, 4, 5, 2, 3, 4, 5, 6};

} // namespace

TEST(FilterChain, NamesAndShortNames)
{
    const Bytes text = ToBytes("filter chain text");
    // The cases share one plain text, so a long name and its short form must behave alike. In the
    // run-length data, 16 announces 17 literal bytes, the length of the text. /Crypt and a missing
    // /Filter pass the data through and still count as decoded.
    const struct {
        const char* dictionary;
        Bytes data;
    } cases[] = {
        {"<< /Filter /FlateDecode >>", Zlib(text)},
        {"<< /Filter /Fl >>", Zlib(text)},
        {"<< /Filter /ASCIIHexDecode >>", Hex(text)},
        {"<< /Filter /AHx >>", Hex(text)},
        {"<< /Filter /ASCII85Decode >>", A85(text)},
        {"<< /Filter /A85 >>", A85(text)},
        {"<< /Filter /RL >>", {16, 'f', 'i', 'l', 't', 'e', 'r', ' ', 'c', 'h', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', 128}},
        {"<< /Filter [/RunLengthDecode] >>", {16, 'f', 'i', 'l', 't', 'e', 'r', ' ', 'c', 'h', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', 128}},
        {"<< /Filter /Crypt >>", text},
        {"<< >>", text},
    };
    for (const auto& c : cases) {
        auto s = MakeStream(c.dictionary, c.data);
        EXPECT_TRUE(Core::DecodeStreamFilters(*s, nullptr, nullptr)) << c.dictionary;
        EXPECT_EQ(DataOf(*s), text) << c.dictionary;
        EXPECT_EQ(s->GetLoadState(), Core::ESLS_Decoded) << c.dictionary;
    }
}

TEST(FilterChain, ParametersAndDefaults)
{
    const Bytes packed = Zlib(kPngRows);
    // The packed data is the same throughout, so only the parameters decide the result: with the
    // predictor the tags disappear, without it the 12 inflated bytes come back with their tags.
    // Real numbers are cut to integers, so 5.7 columns means 5.
    const struct {
        const char* dictionary;
        Bytes expected;
    } cases[] = {
        {"<< /Filter /Fl /DecodeParms << /Predictor 12 /Columns 5 >> >>", kPngDecoded},
        {"<< /Filter /FlateDecode /DP << /Predictor 12 /Columns 5 >> >>", kPngDecoded},
        {"<< /Filter /FlateDecode /DecodeParms << /Predictor 12.0 /Columns 5.7 >> >>", kPngDecoded},
        {"<< /Filter /FlateDecode /DecodeParms [<< /Predictor 12 /Columns 5 >>] >>", kPngDecoded},
        // A parameter of the wrong kind leaves the default (no predictor).
        {"<< /Filter /FlateDecode /DecodeParms << /Predictor /Up /Columns 5 >> >>", kPngRows},
        // With a /Filter array a /DecodeParms dictionary is not used.
        {"<< /Filter [/FlateDecode] /DecodeParms << /Predictor 12 /Columns 5 >> >>", kPngRows},
        {"<< /Filter [/FlateDecode] /DecodeParms [<< /Predictor 12 /Columns 5 >>] >>", kPngDecoded},
    };
    for (const auto& c : cases) {
        auto s = MakeStream(c.dictionary, packed);
        EXPECT_TRUE(Core::DecodeStreamFilters(*s, nullptr, nullptr)) << c.dictionary;
        EXPECT_EQ(DataOf(*s), c.expected) << c.dictionary;
    }
}

TEST(FilterChain, ReferencesAreResolvedThroughTheFile)
{
    CosTestFile file;
    // release() gives up the ownership held here as the object goes into the file under its
    // number. Object 7 serves as parameters, 8 as a filter array, 9 as a number and 10 as a filter
    // name.
    file.Put(7, Parse("<< /Predictor 12 /Columns 5 >>", nullptr).release());
    file.Put(8, Parse("[/ASCIIHexDecode /FlateDecode]", nullptr).release());
    file.Put(9, Parse("5", nullptr).release());
    file.Put(10, Parse("/FlateDecode", nullptr).release());

    auto direct = MakeStream("<< /Filter /FlateDecode /DecodeParms 7 0 R >>", Zlib(kPngRows), &file);
    EXPECT_TRUE(Core::DecodeStreamFilters(*direct, &file, nullptr));
    EXPECT_EQ(DataOf(*direct), kPngDecoded);

    // Parameters are matched to filters by position. The null belongs to ASCIIHexDecode and object
    // 7 to FlateDecode, so dropping the null would shift the predictor to the wrong filter.
    auto viaArray = MakeStream("<< /Filter 8 0 R /DecodeParms [null 7 0 R] >>", Hex(Zlib(kPngRows)), &file);
    EXPECT_TRUE(Core::DecodeStreamFilters(*viaArray, &file, nullptr));
    EXPECT_EQ(DataOf(*viaArray), kPngDecoded);
    EXPECT_NE(viaArray->GetFilterArray(), nullptr); // the stream now holds the filter itself

    // Here the reference sits inside the parameter dictionary: /Columns resolves to 5, which
    // matches the single row of a tag and five bytes.
    auto columnsByReference = MakeStream("<< /Filter /Fl /DecodeParms << /Predictor 12 /Columns 9 0 R >> >>",
        Zlib({2, 1, 2, 3, 4, 5}), &file);
    EXPECT_TRUE(Core::DecodeStreamFilters(*columnsByReference, &file, nullptr));
    EXPECT_EQ(DataOf(*columnsByReference), (Bytes{1, 2, 3, 4, 5}));

    auto single = MakeStream("<< /Filter [10 0 R] >>", Zlib(kPngRows), &file);
    // The array element is itself a reference and is resolved before the comparison. The name must
    // match exactly: the short form Fl is not taken for FlateDecode.
    EXPECT_TRUE(Core::HasSingleFilter(*single, &file, "FlateDecode"));
    EXPECT_FALSE(Core::HasSingleFilter(*single, &file, "Fl"));
    auto two = MakeStream("<< /Filter [/FlateDecode /FlateDecode] >>", Bytes());
    // Two filters are not a single one, even when both carry the name asked for.
    EXPECT_FALSE(Core::HasSingleFilter(*two, &file, "FlateDecode"));

    // A dictionary is found through an array and a reference inside it, whereas a reference to a
    // number gives null.
    auto parms = Parse("[7 0 R]", nullptr);
    EXPECT_NE(Core::GetDecodeParmsDictionary(parms.get(), &file), nullptr);
    auto number = Parse("9 0 R", nullptr);
    EXPECT_EQ(Core::GetDecodeParmsDictionary(number.get(), &file), nullptr);
}

TEST(FilterChain, ChainsFiltersInOrder)
{
    // The encoders are nested in reverse: the first filter in the array undoes the outermost
    // encoding. Four columns of three 8-bit colors make a row of 12 bytes, and its tag 0 (None)
    // leaves them unchanged.
    auto s = MakeStream("<< /Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 15 /Columns 4 "
                        "/Colors 3 >>] >>",
        A85(Zlib({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
    EXPECT_TRUE(Core::DecodeStreamFilters(*s, nullptr, nullptr));
    EXPECT_EQ(DataOf(*s), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(FilterChain, FailuresLeaveTheDataAsTheFailingStepLeftIt)
{
    const Bytes packed = Zlib(ToBytes("payload"));

    // A non-name element fails before anything is touched.
    auto first = MakeStream("<< /Filter [5 /FlateDecode] >>", packed);
    EXPECT_FALSE(Core::DecodeStreamFilters(*first, nullptr, nullptr));
    EXPECT_EQ(DataOf(*first), packed);
    EXPECT_EQ(first->GetLoadState(), Core::ESLS_Decrypted);

    // After the Flate step the data is already replaced.
    auto second = MakeStream("<< /Filter [/FlateDecode 5] >>", packed);
    EXPECT_FALSE(Core::DecodeStreamFilters(*second, nullptr, nullptr));
    EXPECT_EQ(DataOf(*second), ToBytes("payload"));
    // The state still says decrypted although the data has been inflated, so after a failure the
    // state alone does not tell whether the bytes were changed.
    EXPECT_EQ(second->GetLoadState(), Core::ESLS_Decrypted);

    // Unknown and not-yet-supported image filters keep the data.
    for (const char* d : {"<< /Filter /Unknown >>", "<< /Filter /flatedecode >>", "<< /Filter /DCTDecode >>",
             "<< /Filter /JPXDecode >>"}) {
        // Filter names are case-sensitive, which is why /flatedecode is treated like an unknown
        // name.
        auto s = MakeStream(d, packed);
        EXPECT_FALSE(Core::DecodeStreamFilters(*s, nullptr, nullptr)) << d;
        EXPECT_EQ(DataOf(*s), packed) << d;
    }

    // A failing decoder installs its partial output and stops the chain.
    auto partial = MakeStream("<< /Filter [/ASCII85Decode /FlateDecode] >>", ToBytes("9jqo^x"));
    EXPECT_FALSE(Core::DecodeStreamFilters(*partial, nullptr, nullptr));
    // The first group decodes to these four bytes before the stray x stops the decoder. Finding
    // them intact shows that the Flate step did not run on them.
    EXPECT_EQ(DataOf(*partial), ToBytes("Man "));

    // A corrupt Flate stream with nothing inflatable fails with no data.
    auto corrupt = MakeStream("<< /Filter /FlateDecode >>", ToBytes("not zlib"));
    EXPECT_FALSE(Core::DecodeStreamFilters(*corrupt, nullptr, nullptr));
    EXPECT_EQ(corrupt->GetDataLength(), 0);
}

TEST(FilterChain, AbsurdParametersDoNotBreakDecoding)
{
    const Bytes packed = Zlib(kPngRows);
    // The values cover a number beyond 32 bits, a negative width, a row size that overflows 32-bit
    // arithmetic and a row of zero length.
    for (const char* d : {
             "<< /Filter /Fl /DecodeParms << /Predictor 15 /Columns 99999999999 >> >>",
             "<< /Filter /Fl /DecodeParms << /Predictor 15 /Columns -4 /Colors 3 >> >>",
             "<< /Filter /Fl /DecodeParms << /Predictor 15 /Columns 5 /BitsPerComponent 2147483647 >> >>",
             "<< /Filter /Fl /DecodeParms << /Predictor 2 /Columns 5 /Colors 0 >> >>",
         }) {
        auto s = MakeStream(d, packed);
        // The return value is left unchecked on purpose: these cases may succeed or fail, but must
        // not yield more than the 12 bytes that were packed.
        Core::DecodeStreamFilters(*s, nullptr, nullptr);
        EXPECT_LE(s->GetDataLength(), int32_t(kPngRows.size())) << d;
    }
    // A row larger than the output limit fails without allocating it.
    Core::SetDecodeOutputLimit(1 << 20);
    auto huge = MakeStream("<< /Filter /Fl /DecodeParms << /Predictor 15 /Columns 200000000 /Colors 1 >> >>", packed);
    EXPECT_FALSE(Core::DecodeStreamFilters(*huge, nullptr, nullptr));
    EXPECT_EQ(huge->GetDataLength(), 0);
    // This is the largest 32-bit width. At one bit per pixel a single row would take 256 MiB, so
    // the fax decoder has to refuse it as well.
    auto fax = MakeStream("<< /Filter /CCF /DecodeParms << /K -1 /Columns 2147483647 >> >>", Bytes{0xFF, 0xFF});
    EXPECT_FALSE(Core::DecodeStreamFilters(*fax, nullptr, nullptr));
    // The limit is shared by later decodes, so it is set back once both cases have run.
    Core::SetDecodeOutputLimit(0);
}

TEST(FilterChain, CCITTRowsDefaultToTheImageHeight)
{
    // Group 3 one-dimensional rows of 8 white pixels without end-of-line
    // codes ("10011" is a white run of 8): the simple decoder fails for
    // want of rows, the general decoder decodes all of them.
    std::string bits;
    for (int i = 0; i < 100; ++i)
        bits += "10011";
    Bytes data;
    // Packs the digits into bytes, most significant bit first. The 500 bits fill 62 bytes and half
    // of another, whose missing digits are taken as 0.
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t b = 0;
        for (size_t j = 0; j < 8; ++j)
            b = uint8_t(b << 1 | (i + j < bits.size() && bits[i + j] == '1'));
        data.push_back(b);
    }
    // The parameters have no /Rows, so the row count of 100 has to come from /Height in the stream
    // dictionary. /K is absent too and defaults to 0, one-dimensional coding.
    auto s = MakeStream("<< /Filter /CCITTFaxDecode /Height 100 /DecodeParms << /Columns 8 >> >>", data);
    EXPECT_TRUE(Core::DecodeStreamFilters(*s, nullptr, nullptr));
    // A row of eight pixels is one byte. White is stored as 1 bits unless /BlackIs1 is true, hence
    // 0xFF for each of the 100 rows.
    EXPECT_EQ(DataOf(*s), Bytes(100, 0xFF));
}
