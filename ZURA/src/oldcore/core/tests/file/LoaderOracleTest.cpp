// The loader judged by qpdf: every fixture (made at test time from a small
// base file by loader/make_fixtures.py) is printed with `pdfprobe objects`
// and compared with `qpdf --json=1 --json-key=objects` after normalisation
// (loader/compare_objects.py). Also pdfprobe's exit statuses.
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

using loadertest::TempDir;

namespace {

using oracletest::Shell;
using oracletest::Quote;
using oracletest::kProbe;
using oracletest::kPython;

const std::string kScripts = std::string(ZURA_TEST_SOURCE_DIR) + "/file/loader/";

// Making the fixtures means running Python twice, so it is done once for the suite and the tests
// share one directory. They must leave the fixtures unchanged and write their own output beside
// them, through Out.
class LoaderOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer so that the directory is created and destroyed with the suite and not
        // with the program's static objects.
        s_dir = new TempDir();
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "make_fixtures.py") + " " + Quote(Fixtures())), 0);
        // The encrypted fixtures come from a second run into the same directory.
        ASSERT_EQ(Shell(kPython + " " + Quote(kScripts + "make_fixtures.py") + " --encrypted " + Quote(Fixtures())), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite, since both helpers go through
    // s_dir.
    static std::string Fixtures() { return (s_dir->Path() / "fixtures").string(); }
    static std::string Out(const std::string& name) { return (s_dir->Path() / name).string(); }

    static TempDir* s_dir;
};

TempDir* LoaderOracle::s_dir = nullptr;

} // namespace

// For each fixture the probe's object list and trailer and qpdf's JSON are written to files, and
// the Python script decides whether they agree; its exit status is the verdict.
TEST_F(LoaderOracle, ObjectsEqualQpdf)
{
    struct Case {
        const char* fixture;
        // The file qpdf reads: the fixture itself, or the intact original
        // where qpdf cannot recover the damaged one.
        const char* reference;
        // Compare objects only: the trailer is expected to differ.
        bool objectsOnly;
        // Defaults to null so that rows without a password can leave it out.
        const char* password = nullptr;
    } cases[] = {
        {"classic.pdf", nullptr, false},
        {"xref19.pdf", nullptr, false},
        {"xref20crlf.pdf", nullptr, false},
        {"junk_before_header.pdf", nullptr, false},
        {"qdf.pdf", nullptr, false},
        {"objstm.pdf", nullptr, false},
        {"linearized.pdf", nullptr, false},
        {"linearized_objstm.pdf", nullptr, false},
        {"hybrid.pdf", nullptr, false},
        {"incremental.pdf", nullptr, false},
        {"trailing_100k.pdf", nullptr, false},
        {"damaged_offset_shifted.pdf", nullptr, false},
        // qpdf gives up on these two; the objects are those of the original.
        {"damaged_cut_xref.pdf", "classic.pdf", true},
        {"damaged_no_header.pdf", "classic.pdf", false},
        // qpdf keeps the first trailer's catalog; the loader takes the last.
        {"damaged_two_trailers.pdf", nullptr, true},
        {"encrypted_aes256.pdf", nullptr, false, "user"},
        {"encrypted_rc4_objstm.pdf", nullptr, false, "user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string fixture = Fixtures() + "/" + c.fixture;
        const std::string reference = Fixtures() + "/" + (c.reference ? c.reference : c.fixture);
        // The fixture's name is part of each output name, so the files of a failed case are not
        // overwritten by the next one.
        const std::string objects = Out(std::string(c.fixture) + ".objects");
        const std::string trailer = Out(std::string(c.fixture) + ".trailer");
        const std::string json = Out(std::string(c.fixture) + ".json");
        const std::string password = c.password ? std::string(" --password ") + c.password : std::string();
        ASSERT_EQ(Shell(Quote(kProbe) + " objects " + Quote(fixture) + password + " > " + Quote(objects)), 0);
        // No password is passed here, even for the encrypted fixtures: printing the trailer has to
        // succeed without one.
        ASSERT_EQ(Shell(Quote(kProbe) + " trailer " + Quote(fixture) + " > " + Quote(trailer)), 0);
        // qpdf answers 3 when it succeeded with warnings (a repaired file).
        const std::string qpdfPassword = c.password ? std::string(" --password=") + c.password : std::string();
        // The warnings go to /dev/null; whether qpdf had to repair the file is still visible in
        // its status.
        const int qpdf = Shell("qpdf" + qpdfPassword + " --json=1 --json-key=objects " + Quote(reference) + " > "
            + Quote(json) + " 2>/dev/null");
        ASSERT_TRUE(qpdf == 0 || qpdf == 3) << "qpdf " << qpdf;
        // The trailer is passed in every case, and objectsOnly tells the script not to compare it.
        EXPECT_EQ(Shell(kPython + " " + Quote(kScripts + "compare_objects.py") + " " + Quote(objects) + " "
                      + Quote(json) + " --trailer " + Quote(trailer) + (c.objectsOnly ? " --objects-only" : "")),
            0);
    }
}

// Checks by content what the comparison with qpdf leaves out for this fixture. grep -q exits with
// 0 only when the text is found, so 0 means that the trailer names this catalog and size.
TEST_F(LoaderOracle, LastTrailerWinsAfterRepair)
{
    const std::string trailer = Out("two_trailers.trailer");
    ASSERT_EQ(Shell(Quote(kProbe) + " trailer " + Quote(Fixtures() + "/damaged_two_trailers.pdf") + " > "
                  + Quote(trailer)),
        0);
    EXPECT_EQ(Shell("grep -q '/Root 12 0 R' " + Quote(trailer)), 0);
    EXPECT_EQ(Shell("grep -q '/Size 13' " + Quote(trailer)), 0);
}

TEST_F(LoaderOracle, StreamDataEqualsQpdf)
{
    // Object numbers are kept as text because they go straight into the command lines and file
    // names.
    const std::pair<const char*, const char*> streams[] = {
        {"classic.pdf", "4"}, {"classic.pdf", "8"}, {"objstm.pdf", "9"}, {"qdf.pdf", "6"},
        {"encrypted_rc4_objstm.pdf", "9"}, {"encrypted_aes256.pdf", "6"}};
    for (const auto& [name, number] : streams) {
        SCOPED_TRACE(std::string(name) + " " + number);
        const std::string fixture = Fixtures() + "/" + name;
        // The fixture's name decides: those that begin with "encrypted" open with the password
        // user, and the others get no option at all.
        const std::string password = std::string(name).rfind("encrypted", 0) == 0 ? " --password user" : "";
        const std::string qpdfPassword = password.empty() ? "" : " --password=user";
        // Named by number only, so classic.pdf's neighbours may reuse a file; each redirection
        // replaces the content before it is compared.
        const std::string ours = Out(std::string("stream-") + number);
        const std::string theirs = ours + ".qpdf";
        ASSERT_EQ(Shell(Quote(kProbe) + " stream " + Quote(fixture) + " " + number + password + " > " + Quote(ours)), 0);
        ASSERT_EQ(Shell("qpdf" + qpdfPassword + " --show-object=" + std::string(number) + " --filtered-stream-data " + Quote(fixture)
                      + " > " + Quote(theirs)),
            0);
        // cmp exits with 0 only when the files are equal byte for byte, so a difference in length
        // fails too.
        EXPECT_EQ(Shell("cmp -s " + Quote(ours) + " " + Quote(theirs)), 0);
        // The second round compares the data before its filters are applied, so an error in
        // reading or decrypting can be told from one in decoding.
        ASSERT_EQ(Shell(Quote(kProbe) + " stream " + Quote(fixture) + " " + number + password + " --raw > " + Quote(ours)), 0);
        ASSERT_EQ(Shell("qpdf" + qpdfPassword + " --show-object=" + std::string(number) + " --raw-stream-data " + Quote(fixture) + " > "
                      + Quote(theirs)),
            0);
        EXPECT_EQ(Shell("cmp -s " + Quote(ours) + " " + Quote(theirs)), 0);
    }
}

// The listing gives each stream's length as stored (decrypted, not
// decoded), the length qpdf's raw stream data has, and never runs the
// filters: a stream whose Flate data is broken is listed with its length.
TEST_F(LoaderOracle, ListingGivesStoredStreamLengths)
{
    const std::string broken = Out("broken_flate.pdf");
    // pikepdf stores the 21 bytes as they are and merely labels them as Flate data. The stream is
    // hung on the catalog so that saving keeps it, and object streams are disabled.
    ASSERT_EQ(Shell(kPython + " -c "
                  + Quote("import pikepdf, sys\n"
                          "pdf = pikepdf.new()\n"
                          "s = pikepdf.Stream(pdf, b'')\n"
                          "s.write(b'not flate data at all', filter=pikepdf.Name.FlateDecode)\n"
                          "pdf.Root.Broken = pdf.make_indirect(s)\n"
                          "pdf.save(sys.argv[1], object_stream_mode=pikepdf.ObjectStreamMode.disable)\n")
                  + " " + Quote(broken)),
        0);
    const std::pair<std::string, const char*> files[] = {{Fixtures() + "/classic.pdf", nullptr},
        {Fixtures() + "/objstm.pdf", nullptr}, {Fixtures() + "/encrypted_aes256.pdf", "user"}, {broken, nullptr}};
    int broken_streams = 0;
    for (const auto& [file, password] : files) {
        SCOPED_TRACE(file);
        const std::string ours = password ? std::string(" --password ") + password : std::string();
        const std::string theirs = password ? std::string(" --password=") + password : std::string();
        const auto [listing, status] = oracletest::Capture(Quote(kProbe) + " objects " + Quote(file) + ours);
        ASSERT_EQ(status, 0);
        int streams = 0;
        size_t start = 0;
        while (start < listing.size()) {
            // Without a final newline find returns npos, and min turns that into the end of the
            // text; start then passes the size and the loop ends.
            const size_t end = std::min(listing.find('\n', start), listing.size());
            const std::string line = listing.substr(start, end - start);
            start = end + 1;
            // Searched from the right, because the dictionary printed earlier in the line may
            // contain the same word. The length follows the 8 characters of " stream ", hence at +
            // 8 below.
            const size_t at = line.rfind(" stream ");
            if (at == std::string::npos)
                continue;
            ++streams;
            const std::string number = line.substr(0, line.find(' '));
            // The status is that of wc, the last command of the pipe; what qpdf did shows in the
            // byte count.
            const auto [raw, qpdf] = oracletest::Capture("qpdf" + theirs + " --show-object=" + number
                + " --raw-stream-data " + Quote(file) + " 2>/dev/null | wc -c");
            ASSERT_EQ(qpdf, 0);
            // stol skips the blanks some versions of wc print before the number and stops at the
            // newline after it.
            EXPECT_EQ(std::stol(line.substr(at + 8)), std::stol(raw)) << line;
            if (file == broken && line.find("/FlateDecode") != std::string::npos)
                ++broken_streams;
        }
        // Without this a listing that showed no streams would pass, as the comparison above would
        // never run.
        EXPECT_GT(streams, 0);
    }
    // The broken stream must be listed exactly once, neither skipped nor ending the listing early.
    EXPECT_EQ(broken_streams, 1);
}

// The statuses separate two kinds of failure: 2 for a command line the probe cannot use, 1 for a
// proper request that fails on the file, its password or the object asked for.
TEST_F(LoaderOracle, ProbeExitStatuses)
{
    const std::string classic = Quote(Fixtures() + "/classic.pdf");
    const std::string quiet = " > /dev/null 2>&1";
    EXPECT_EQ(Shell(Quote(kProbe) + quiet), 2);
    EXPECT_EQ(Shell(Quote(kProbe) + " nosuchcommand" + quiet), 2);
    EXPECT_EQ(Shell(Quote(kProbe) + " objects" + quiet), 2);
    EXPECT_EQ(Shell(Quote(kProbe) + " objects " + classic + " --bogus" + quiet), 2);
    // The object number x is not a number, which counts as a wrong command line and not as a
    // missing object.
    EXPECT_EQ(Shell(Quote(kProbe) + " stream " + classic + " x" + quiet), 2);
    EXPECT_EQ(Shell(Quote(kProbe) + " objects /nonexistent.pdf" + quiet), 1);
    EXPECT_EQ(Shell(Quote(kProbe) + " stream " + classic + " 1" + quiet), 1) << "not a stream";
    const std::string encrypted = Quote(Fixtures() + "/encrypted_aes256.pdf");
    EXPECT_EQ(Shell(Quote(kProbe) + " objects " + encrypted + quiet), 1) << "no password";
    EXPECT_EQ(Shell(Quote(kProbe) + " objects " + encrypted + " --password wrong" + quiet), 1);
    EXPECT_EQ(Shell(Quote(kProbe) + " objects " + encrypted + " --password user" + quiet), 0);
    const std::string message = Out("stderr");
    // The status is not looked at here, since the same command was checked above; only the message
    // is wanted.
    Shell(Quote(kProbe) + " objects /nonexistent.pdf 2> " + Quote(message));
    // With -x the whole line has to match, so extra text before or after the message fails the
    // test.
    EXPECT_EQ(Shell("grep -qx 'pdfprobe: /nonexistent.pdf: reading the file: the file does not exist' "
                  + Quote(message)),
        0)
        << "the core's reason, as a person reads it";
}
