// The stream decoders against outside tools: streams written by img2pdf,
// Ghostscript, mutool and PostScript's encoders must decode to the bytes qpdf
// decodes them to, and TIFF strips from tiffcp (LZW and Deflate with the
// horizontal predictor, Group 3 and Group 4 fax) to tiffcp's uncompressed
// strips. The fixtures are made at test time by filters/fixtures/.
#include "cos/InputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "cos/PDFObject.h"
#include "filters/CCITTFaxDecoder.h"
#include "streams/FilterChain.h"
#include "filters/Codecs.h"
#include "filters/Flate_Filter.h"
#include "filters/LZW_Filter.h"
#include "filter_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace filter_test;

namespace {

const std::string kFixtureDir = std::string(ZURA_TEST_BINARY_DIR) + "/filter_fixtures";

// A file that cannot be opened gives empty Bytes and no error of its own, so a missing fixture
// only shows in the checks made by the caller.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// Parameter values stay as the manifest's text. StreamDictionary writes that text into a PDF
// dictionary, while Int and Flag convert it for the decoders that are called directly, so both
// routes start from the same values.
struct Filter {
    std::string name;
    std::map<std::string, std::string> parms;

    // The fallback applies only when the key is absent. A value is read as a real number and cut
    // to an integer, so 12.0 gives 12, and text that is not a number gives 0.
    int Int(const std::string& key, int fallback) const
    {
        auto it = parms.find(key);
        return it == parms.end() ? fallback : int(std::strtod(it->second.c_str(), nullptr));
    }
    // Only the exact text "true" counts as true; another value gives false even if the fallback is
    // true.
    bool Flag(const std::string& key, bool fallback) const
    {
        auto it = parms.find(key);
        return it == parms.end() ? fallback : it->second == "true";
    }
};

// One line of the manifest. raw and expected are paths, and the files are read anew by each test
// that needs them.
struct Case {
    std::string name;
    std::vector<Filter> filters;
    std::string raw;
    std::string expected;
};

// Filters are separated by ';', a name from its parameters by ':', and parameters by ','. For
// example, "ASCII85Decode;FlateDecode:Predictor=15,Columns=4" gives two filters in decoding order,
// the first without parameters.
std::vector<Filter> ParseFilters(const std::string& text)
{
    std::vector<Filter> filters;
    std::stringstream all(text);
    std::string item;
    while (std::getline(all, item, ';')) {
        Filter f;
        // Without a colon, find returns npos and substr then takes the whole item as the name.
        const size_t colon = item.find(':');
        f.name = item.substr(0, colon);
        if (colon != std::string::npos) {
            std::stringstream kvs(item.substr(colon + 1));
            std::string kv;
            while (std::getline(kvs, kv, ',')) {
                const size_t eq = kv.find('=');
                f.parms[kv.substr(0, eq)] = kv.substr(eq + 1);
            }
        }
        filters.push_back(f);
    }
    return filters;
}

// Applies one filter the way a stream's decode step does (parameter defaults
// of the PDF filters); false when the decoder reports failure.
bool Apply(const Filter& f, Bytes& data)
{
    // These stay null and 0 when no branch matches, so an unexpected name ends with a recorded
    // failure, no output and a false result.
    uint8_t* out = nullptr;
    int32_t length = 0;
    bool ok = false;
    // in points into data, so data must not be replaced until the decoder has finished.
    const uint8_t* in = data.empty() ? nullptr : data.data();
    const int32_t n = int32_t(data.size());
    const std::string& name = f.name;
    if (name == "FlateDecode" || name == "Fl") {
        Core::CFlate_Filter flate(f.Int("Predictor", 1), f.Int("Columns", 1), f.Int("Colors", 1),
            f.Int("BitsPerComponent", 8));
        ok = flate.DecodeBytes(in, n, out, length);
    } else if (name == "LZWDecode" || name == "LZW") {
        Core::CLZW_Filter lzw(f.Int("Predictor", 1), f.Int("Columns", 1), f.Int("Colors", 1),
            f.Int("BitsPerComponent", 8), f.Int("EarlyChange", 1));
        ok = lzw.DecodeBytes(in, n, out, length);
    } else if (name == "ASCII85Decode" || name == "A85") {
        ok = Core::ASCII85Decode(in, n, out, length);
    } else if (name == "ASCIIHexDecode" || name == "AHx") {
        ok = Core::ASCIIHexDecode(in, n, out, length);
    } else if (name == "RunLengthDecode" || name == "RL") {
        ok = Core::RunLengthDecode(in, n, out, length);
    } else if (name == "CCITTFaxDecode" || name == "CCF") {
        // Without parameters this means one-dimensional coding, 1728 columns and no fixed row
        // count. No image height is available here, unlike in the filter chain, which can take it
        // from the stream dictionary.
        Core::CCITTFaxDecoder fax(f.Int("K", 0), f.Flag("EndOfLine", false), f.Flag("EncodedByteAlign", false),
            f.Int("Columns", 1728), f.Int("Rows", 0), f.Flag("EndOfBlock", true), f.Flag("BlackIs1", false));
        ok = fax.Decode(in, n, out, length);
    } else {
        ADD_FAILURE() << "unexpected filter " << name;
    }
    // The output replaces the input even after a failure, and the next filter in the list reads it
    // from here.
    data = Adopt(out, length);
    return ok;
}

// The stream dictionary of a case: /Filter and /DecodeParms as arrays.
std::string StreamDictionary(const std::vector<Filter>& filters)
{
    std::string names, parms;
    for (const Filter& f : filters) {
        names += " /" + f.name;
        if (f.parms.empty()) {
            // The null holds the place of a filter without parameters, because the chain matches
            // the two arrays by position. ASCII85Decode followed by FlateDecode with Predictor=15
            // gives "[ null << /Predictor 15 >> ]".
            parms += " null";
            continue;
        }
        parms += " <<";
        for (const auto& [key, value] : f.parms)
            parms += " /" + key + " " + value;
        parms += " >>";
    }
    return "<< /Filter [" + names + " ] /DecodeParms [" + parms + " ] >>";
}

// Decodes through the filter chain of a stream object, as a loaded stream is.
bool DecodeAsStream(const std::vector<Filter>& filters, Bytes& data)
{
    const std::string text = StreamDictionary(filters);
    Core::MemoryInputBuffer buffer(text.data(), int32_t(text.size()));
    Core::PDFObjectParser parser(buffer, nullptr);
    auto parsed = parser.Load_Object(0, 0);
    auto* dictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(parsed.get());
    // If the text does not parse to a dictionary, data is left as it was.
    if (!dictionary)
        return false;
    Core::PDFObjectStream stream(*dictionary);
    stream.SetData(data.data(), int32_t(data.size()));
    // Marks the bytes as ready for the filters, the state from which the chain takes a stream to
    // ESLS_Decoded.
    stream.SetLoadState(Core::ESLS_Decrypted);
    const bool ok = Core::DecodeStreamFilters(stream, nullptr, nullptr);
    data = stream.GetData() ? Bytes(stream.GetData(), stream.GetData() + stream.GetDataLength()) : Bytes();
    // Both signs of success are required: the return value and the new load state. data has been
    // replaced by now in either case.
    return ok && stream.GetLoadState() == Core::ESLS_Decoded;
}

// The suite builds the fixtures and reads the manifest once. The tests then select cases by name
// prefix, and the outcome of the setup is checked again before each test.
class FilterOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string script = std::string(ZURA_TEST_SOURCE_DIR) + "/filters/fixtures/make_filter_fixtures.py";
        // Test programs run side by side: the first one makes the
        // fixtures under a lock, the others reuse them while they are newer
        // than the script.
        const std::string command = "flock '" + kFixtureDir + ".lock' sh -c \"[ '" + kFixtureDir +
            "/manifest.txt' -nt '" + script + "' ] || { rm -rf '" + kFixtureDir + "' && mkdir -p '" + kFixtureDir +
            "' && /usr/bin/python3 '" + script + "' '" + kFixtureDir + "' > '" + kFixtureDir + ".log' 2>&1; }\"";
        s_ready = std::system(command.c_str()) == 0;
        // Nothing is reported here; SetUp turns the flag into a failure of each test and names the
        // log.
        if (!s_ready)
            return;
        std::ifstream manifest(kFixtureDir + "/manifest.txt");
        std::string line;
        while (std::getline(manifest, line)) {
            // The fields are split at tabs because the filter list itself uses semicolons, colons,
            // commas and equals signs.
            std::stringstream fields(line);
            Case c;
            std::string filters;
            std::getline(fields, c.name, '\t');
            std::getline(fields, filters, '\t');
            std::getline(fields, c.raw, '\t');
            std::getline(fields, c.expected, '\t');
            c.filters = ParseFilters(filters);
            s_cases.push_back(c);
        }
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests do not work on
        // missing fixtures.
        ASSERT_TRUE(s_ready) << "fixture generation failed, see " << kFixtureDir << ".log";
        ASSERT_FALSE(s_cases.empty());
    }

    // The pointers refer to elements of s_cases. They stay valid because the vector is filled
    // before the first test and not changed afterwards.
    static std::vector<const Case*> CasesWith(const std::string& prefix)
    {
        std::vector<const Case*> found;
        // rfind with start position 0 can match only at the beginning of the name, which makes it
        // a prefix test.
        for (const Case& c : s_cases)
            if (c.name.rfind(prefix, 0) == 0)
                found.push_back(&c);
        return found;
    }

    static void CheckAll(const std::string& prefix, size_t minimum)
    {
        const auto cases = CasesWith(prefix);
        // Without a minimum, a prefix that matches nothing would skip the loop and the test would
        // pass without decoding a single stream.
        EXPECT_GE(cases.size(), minimum) << prefix;
        for (const Case* c : cases) {
            SCOPED_TRACE(c->name);
            const Bytes expected = ReadFile(c->expected);
            // Each decoder on its own, one after the other ...
            Bytes data = ReadFile(c->raw);
            // The output of one filter is the input of the next, so a failure ends the whole
            // check, including the cases still to come.
            for (const Filter& f : c->filters)
                ASSERT_TRUE(Apply(f, data)) << f.name;
            // The size is compared on its own to give a readable message. The contents go through
            // a plain bool, so a mismatch does not print whole images.
            EXPECT_EQ(data.size(), expected.size());
            EXPECT_TRUE(data == expected);
            // ... and the filter chain of a stream object.
            Bytes chained = ReadFile(c->raw);
            EXPECT_TRUE(DecodeAsStream(c->filters, chained));
            EXPECT_TRUE(chained == expected);
        }
    }

    static inline bool s_ready = false;
    static inline std::vector<Case> s_cases;
};

} // namespace

// The number is the least count of cases that the prefix must find, not an exact one, so more
// fixtures can be added without touching the test.
TEST_F(FilterOracle, Img2pdfPngWithPredictors) { CheckAll("img2pdf-", 6); }
TEST_F(FilterOracle, TiffStripsWithTheHorizontalPredictor) { CheckAll("tiff-", 12); }
TEST_F(FilterOracle, GhostscriptASCII85) { CheckAll("gs-a85-", 1); }
TEST_F(FilterOracle, MutoolASCIIHex) { CheckAll("mutool-ahx-", 4); }
TEST_F(FilterOracle, PostScriptLZWAndRunLength) { CheckAll("ps-filters-", 4); }
// Short names take both routes as well: Apply has its own list of them, and the chain must
// recognize them in the dictionary.
TEST_F(FilterOracle, ShortFilterNames) { CheckAll("short-names-", 5); }
TEST_F(FilterOracle, CCITTFaxFromTiffcp) { CheckAll("fax-", 20); }

TEST_F(FilterOracle, TruncatedFlateStreamsDecodeToAPrefix)
{
    size_t checked = 0;
    for (const Case* c : CasesWith("img2pdf-")) {
        // Only a lone filter is usable here, because the raw file must be the direct input of the
        // decoder under test.
        if (c->filters.size() != 1)
            continue;
        SCOPED_TRACE(c->name);
        const Filter& f = c->filters[0];
        const Bytes raw = ReadFile(c->raw);
        const Bytes expected = ReadFile(c->expected);
        Bytes half(raw.begin(), raw.begin() + raw.size() / 2);
        // Data that breaks off halfway must still count as success and give what could be
        // inflated, which the next two checks expect to be some bytes, but fewer than the full
        // image.
        ASSERT_TRUE(Apply(f, half));
        EXPECT_GT(half.size(), 0u);
        EXPECT_LT(half.size(), expected.size());
        // With a predictor the last, partly read row is completed from the
        // row before it; every row before that is exact.
        size_t exact = half.size();
        if (f.Int("Predictor", 1) >= 10) {
            // Bytes in a decoded row, without the tag: 100 columns of 3 colors at 8 bits give 300.
            // Starting with size_t keeps the product out of int arithmetic.
            const size_t row = size_t(f.Int("Columns", 1)) * f.Int("Colors", 1) * f.Int("BitsPerComponent", 8) / 8;
            // Leaves one row's length out of the comparison. If less than a row was decoded,
            // nothing is compared.
            exact = half.size() >= row ? half.size() - row : 0;
        }
        EXPECT_TRUE(std::equal(half.begin(), half.begin() + exact, expected.begin()));
        ++checked;
    }
    // Cases with several filters are skipped above, so this makes sure that enough of them were
    // really tested.
    EXPECT_GE(checked, 3u);
}

TEST_F(FilterOracle, FlateEncodeOutputInflatesWithZlibFlate)
{
    for (const Case* c : CasesWith("img2pdf-rgb")) {
        const Bytes plain = ReadFile(c->expected);
        uint8_t* out = nullptr;
        int32_t length = 0;
        // Here the encoder is checked by an outside tool, so an error shared by the encoder and
        // decoder of this library cannot hide.
        ASSERT_TRUE(Core::FlateEncode(plain.data(), int32_t(plain.size()), out, length));
        const std::string packed = kFixtureDir + "/" + c->name + ".ours.zlib";
        const std::string unpacked = packed + ".out";
        WriteFile(packed, Adopt(out, length));
        // The exit status is asserted first, since the output file is worth comparing only if
        // zlib-flate accepted the data.
        ASSERT_EQ(std::system(("zlib-flate -uncompress < '" + packed + "' > '" + unpacked + "'").c_str()), 0);
        EXPECT_TRUE(ReadFile(unpacked) == plain) << c->name;
    }
}

TEST_F(FilterOracle, CCITTBothDecodersAgreeWithTiffcpWhereTheyApply)
{
    // Group 3 one-dimensional data carries end-of-line codes: both decoders read it.
    for (const Case* c : CasesWith("fax-")) {
        const Filter& f = c->filters[0];
        // A negative K means Group 4 and a positive one mixed one- and two-dimensional rows. The
        // simple decoder reads one-dimensional rows only, so those cases are left out.
        if (f.Int("K", 0) != 0)
            continue;
        SCOPED_TRACE(c->name);
        const Bytes raw = ReadFile(c->raw);
        const Bytes expected = ReadFile(c->expected);
        // One object serves both runs, so the general decoder must give the right result even
        // after the simple one has used it.
        Core::CCITTFaxDecoder fax(f.Int("K", 0), f.Flag("EndOfLine", false), f.Flag("EncodedByteAlign", false),
            f.Int("Columns", 1728), f.Int("Rows", 0), f.Flag("EndOfBlock", true), f.Flag("BlackIs1", false));
        for (bool general : {false, true}) {
            uint8_t* out = nullptr;
            int32_t length = 0;
            // Calls each decoder by name instead of through Decode, so that a failure of one
            // cannot be covered by the other. The value of general in the message tells which one
            // failed.
            const bool ok = general ? fax.DecodeGeneral(raw.data(), int32_t(raw.size()), out, length)
                                    : fax.DecodeSimple1D(raw.data(), int32_t(raw.size()), out, length);
            EXPECT_TRUE(ok) << general;
            EXPECT_TRUE(Adopt(out, length) == expected) << general;
        }
    }
}
