// Predefined CMaps decoded by the core and by pdfminer's CMap reader: every
// one- and two-byte code that pdfminer reads as one whole code the core reads
// as that code with the same CID, and every other string that the core reads
// as one code has CID 0. (pdfminer knows no code-space ranges: an unmapped
// two-byte code is to it a dropped byte and a one-byte code.)
#include "fonts/FontCMap.h"

#include "cos/PDFObject.h"
#include "fonts/cmap_test_util.h"
#include "crypt_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using namespace oracletest;

const std::string kScript = std::string(ZURA_TEST_SOURCE_DIR) + "/fonts/cmap_pdfminer_oracle.py";

std::map<std::string, std::string> PdfminerCodes(const std::string& name)
{
    const auto [output, status] =
        Capture(kPython + " " + Quote(kScript) + " " + Quote(ZURA_RESOURCES_DIR "/CMap/" + name));
    EXPECT_EQ(status, 0) << name;
    std::map<std::string, std::string> cids;
    std::istringstream lines(output);
    std::string hex, list;
    while (lines >> hex >> list)
        cids[hex] = list;
    return cids;
}

class CMapOracle : public testing::TestWithParam<const char*> {};

TEST_P(CMapOracle, EveryOneAndTwoByteCodeGivesPdfminersCID)
{
    UseStagedResources();
    const std::string name = GetParam();
    Core::FontCMap cmap;
    Core::PDFObjectName object(name);
    ASSERT_TRUE(cmap.Load(&object, nullptr, false));
    const std::map<std::string, std::string> expected = PdfminerCodes(name);
    ASSERT_GT(expected.size(), 1000u) << name;

    size_t compared = 0, mapped = 0, mismatches = 0;
    for (int length = 1; length <= 2; ++length) {
        for (int value = 0; value < (1 << (8 * length)); ++value) {
            std::string bytes;
            if (length == 2)
                bytes.push_back(static_cast<char>(value >> 8));
            bytes.push_back(static_cast<char>(value & 0xFF));
            const std::vector<Core::CodeAndCID> decoded = cmap.Decode(bytes);
            auto found = expected.find(ToHex(bytes));
            if (decoded.size() != 1 && found == expected.end())
                continue;
            ++compared;
            const std::string theirs = found == expected.end() ? "0" : found->second;
            const std::string ours = decoded.size() == 1 ? std::to_string(decoded[0].cid) : "split";
            mapped += ours != "0" && ours != "split";
            if (ours != theirs && mismatches++ < 10)
                ADD_FAILURE() << name << " " << ToHex(bytes) << ": ours " << ours << ", pdfminer " << theirs;
        }
    }
    EXPECT_EQ(mismatches, 0u) << name;
    EXPECT_GT(mapped, 1000u) << name << " compared " << compared;
}

INSTANTIATE_TEST_SUITE_P(Predefined, CMapOracle,
    testing::Values("UniJIS-UCS2-H", "90ms-RKSJ-H", "UniGB-UCS2-H", "ETen-B5-H", "KSCms-UHC-H"),
    [](const testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

} // namespace
