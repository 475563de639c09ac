// Streaming Flate judged by outside tools: a stream decoded straight into a
// file equals what qpdf shows for it, and compressed output inflates back
// with zlib-flate.
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "filters/Flate_Filter.h"
#include "flate_stream_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace flatestream_test;

namespace {

// Runs installed command-line tools as referees for the streaming Flate code and for saving
// streams of a PDF. Each test first skips itself when its tool is absent, then builds its input in
// a temporary directory, runs the library and the tool on the same file, and compares the bytes.
// Tools are started through the shell, so paths pass through Quote and results come back as
// captured standard output. Exit codes of those runs are dropped, which is why the tests check for
// written files or non-empty output before trusting a comparison.
bool HasTool(const char* name)
{
    // The shell's own lookup answers with status 0 when the name resolves; its output is thrown
    // away so the test log stays readable.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunTool(const std::string& command)
{
    // Stays empty when the command cannot be started, so a caller cannot tell that from a tool
    // that printed nothing.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char chunk[4096];
    size_t n = 0;
    // Appending by count rather than as a C string keeps zero bytes, which decoded streams may
    // contain.
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    pclose(pipe);
    return out;
}

// Single quotes keep spaces and shell characters literal; the path itself must not contain a
// single quote.
std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string PageText(size_t lines)
{
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "BT /F1 " + std::to_string(8 + i % 9) + " Tf " + std::to_string(i % 500) + " " +
            std::to_string((i * 7) % 700) + " Td (line " + std::to_string(i * 31 % 1000) + ") Tj ET\n";
    return text;
}

} // namespace

TEST(FlateStreamOracle, StreamToFileEqualsQpdf)
{
    if (!HasTool("qpdf"))
        GTEST_SKIP() << "qpdf not installed";
    loadertest::TempDir dir;
    // An uncompressed file, compressed by qpdf.
    dir.Write("plain.pdf", StreamsFile({{"", PageText(3000)}, {"", PageText(5)}}));
    const auto compressed = dir.Path() / "flate.pdf";
    RunTool("qpdf --compress-streams=y --object-streams=disable " + Quote(dir.Path() / "plain.pdf") + " " +
        Quote(compressed) + " 2>&1");
    // The run's exit status is not available here, so the existence of the output file stands in
    // for it.
    ASSERT_TRUE(std::filesystem::exists(compressed));

    Core::PDFFile file;
    file.Load(Wide(compressed), nullptr);
    int checked = 0;
    // qpdf may renumber objects when it rewrites the file, so the low numbers are scanned instead
    // of assuming where the two streams ended up.
    for (uint32_t number = 1; number < 10; ++number) {
        Core::PDFObjectStream* stream = StreamAt(file, number);
        if (!stream)
            continue;
        const auto target = dir.Path() / ("obj" + std::to_string(number) + ".bin");
        ASSERT_TRUE(Core::DecodeFlateStreamToFile(*stream, file, Wide(target))) << number;
        const std::string expected = RunTool("qpdf --show-object=" + std::to_string(number) +
                                         " --filtered-stream-data " + Quote(compressed));
        // A failed qpdf run also gives an empty string, which would match an empty decode and hide
        // both failures.
        EXPECT_FALSE(expected.empty()) << number;
        EXPECT_EQ(ReadAll(target), expected) << number;
        ++checked;
    }
    // Without this count the test would pass if the scan had found no stream at all.
    EXPECT_EQ(checked, 2);
}

TEST(FlateStreamOracle, EncodeStreamInflatesWithZlibFlate)
{
    if (!HasTool("zlib-flate"))
        GTEST_SKIP() << "zlib-flate not installed";
    loadertest::TempDir dir;
    for (size_t lines : {size_t(1), size_t(200), size_t(20000)}) {
        const std::string plain = PageText(lines);
        Core::MemoryInputBuffer source(plain.data(), int32_t(plain.size()));
        Core::CMemory_Output_Buffer target;
        ASSERT_TRUE(Core::FlateEncodeStream(source, target));
        int32_t size = 0;
        // GetData hands over an array the caller must free, and sets size through its reference
        // parameter.
        std::unique_ptr<uint8_t[]> data(target.GetData(size));
        const std::string packed(reinterpret_cast<const char*>(data.get()), size_t(size));
        dir.Write("packed.bin", packed);
        EXPECT_EQ(RunTool("zlib-flate -uncompress < " + Quote(dir.Path() / "packed.bin")), plain) << lines;
    }
}

TEST(FlateStreamOracle, SaveStreamToFileEqualsQpdfForEveryKindOfStream)
{
    if (!HasTool("qpdf"))
        GTEST_SKIP() << "qpdf not installed";
    loadertest::TempDir dir;
    // Object 3 stays unfiltered, 4 is Flate, 5 a two-filter chain; qpdf
    // compresses 3 in the Flate copy and encrypts all in the AES copy.
    const std::string text = PageText(400);
    std::string hex;
    for (unsigned char c : PageText(50)) {
        static const char digits[] = "0123456789ABCDEF";
        // High digit first: 'B' is 0x42 and becomes "42".
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    dir.Write("plain.pdf", StreamsFile({{"", text}, {"", PageText(20)}, {"/Filter /ASCIIHexDecode", hex + ">"}}));
    const auto plain = dir.Path() / "plain.pdf";
    const auto flate = dir.Path() / "flate.pdf";
    const auto aes = dir.Path() / "aes.pdf";
    // With the decode level at none, qpdf leaves filters that are already present in place instead
    // of undoing them.
    RunTool("qpdf --compress-streams=y --decode-level=none --object-streams=disable " + Quote(plain) + " " +
        Quote(flate) + " 2>&1");
    // The encrypted copy is made from the Flate copy, so the two commands must run in this order.
    RunTool("qpdf --encrypt '' owner 256 -- " + Quote(flate) + " " + Quote(aes) + " 2>&1");
    ASSERT_TRUE(std::filesystem::exists(flate));
    ASSERT_TRUE(std::filesystem::exists(aes));

    for (const auto& pdf : {plain, flate, aes}) {
        Core::PDFFile file;
        file.Load(Wide(pdf), nullptr);
        ASSERT_TRUE(file.Authenticate(u""));
        for (uint32_t number = 3; number <= 5; ++number) {
            SCOPED_TRACE(pdf.filename().string() + " object " + std::to_string(number));
            Core::PDFObjectStream* stream = StreamAt(file, number);
            ASSERT_NE(stream, nullptr);
            const auto target = dir.Path() / "out.bin";
            // Puts a file in the way before each save, so the save has to replace it; leftover or
            // appended bytes would break the comparison below.
            dir.Write("out.bin", "an older file of the same name");
            ASSERT_TRUE(file.Save_Stream_To_File(*stream, Wide(target)));
            const std::string expected = RunTool("qpdf --show-object=" + std::to_string(number) +
                " --filtered-stream-data " + Quote(pdf));
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(ReadAll(target), expected);
        }
    }
}
