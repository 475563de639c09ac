// The document entries judged by outside tools: files encrypted by qpdf
// open with the right password, and what the entries save is read back by
// qpdf, poppler and pikepdf.
#include "DocgraphTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

namespace {

using namespace docgraphtest;

// Goes through Table at each call. Its lock matters here, as one test below calls entries from two
// threads.
HFTTable T()
{
    return Docgraph();
}

// Binary and unformatted, so that two files can be compared byte for byte.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// A password callback that answers the same text every time and counts
// how often it was asked.
struct PasswordSource {
    std::u16string password;
    int asked = 0;
    // The library hands back the data pointer given at the open, here the PasswordSource. The
    // answer points into its string, so the source must live, with its password unchanged, until
    // the open returns. The 0 says that a password was given.
    static int32_t ZURA_STDCALL Give(void* data, const char16_t** out)
    {
        auto& self = *static_cast<PasswordSource*>(data);
        ++self.asked;
        *out = self.password.c_str();
        return 0;
    }
};

// Passes the source as callback data, so the caller can read from `asked` how often the library
// wanted a password.
int32_t OpenWithPassword(const std::filesystem::path& path, PasswordSource& source, PDDoc* doc)
{
    const std::u16string wide = Wide(path.string());
    const _PDDocOpenParamsRec params{
        sizeof(_PDDocOpenParamsRec), nullptr, wide.c_str(), &PasswordSource::Give, &source, nullptr, nullptr};
    return HFT_DOCGRAPH(T(), PDDocOpen)(&params, doc);
}

// Unlike SaveAndClose it returns the result and leaves the document open. Null options mean a save
// without special requests.
int32_t Save(PDDoc doc, const std::filesystem::path& out, uint32_t flags, const _PDDocSaveOptionsRec* options = nullptr)
{
    const std::u16string target = Wide(out.string());
    const _PDDocSaveParamsRec params{
        sizeof(_PDDocSaveParamsRec), flags, nullptr, target.c_str(), nullptr, nullptr, options};
    return HFT_DOCGRAPH(T(), PDDocSave)(doc, &params);
}

// Every test starts from its own six-page plain.pdf, in a folder named after the test.
class DocumentOracleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLibrary();
        folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        plain_ = folder_ / "plain.pdf";
        WriteNumberedPages(plain_, 6);
    }

    std::filesystem::path folder_;
    std::filesystem::path plain_;
};

// qpdf encrypts the same file in three strengths, and each one goes through the same steps: open
// as user, be refused, become owner, be allowed. A wrong password and a missing callback follow.
TEST_F(DocumentOracleTest, QpdfEncryptedFilesOpenWithTheirPasswordOnly)
{
    struct Case {
        const char* name;
        // Placed right after the two passwords on the qpdf command line, so it starts with the key
        // length and may add options for it.
        const char* qpdfArguments;
    };
    const Case cases[] = {
        {"aes256", "256"},
        {"aes128", "128 --use-aes=y"},
        {"rc4-40", "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder_ / (std::string(c.name) + ".pdf");
        // RC4 counts as weak, and qpdf needs --allow-weak-crypto to write it. For the AES cases
        // the option changes nothing.
        ASSERT_EQ(0,
            docgraphtest::Run("qpdf --allow-weak-crypto --encrypt user owner " + std::string(c.qpdfArguments) + " -- "
                + Quote(plain_) + " " + Quote(file)));
        const std::string pdfinfo = Output("pdfinfo -upw user " + Quote(file));
        std::smatch pages;
        // Fatal, because the captured page count is used further down.
        ASSERT_TRUE(std::regex_search(pdfinfo, pages, std::regex("Pages: +([0-9]+)")));

        PasswordSource right{u"user"};
        PDDoc doc = nullptr;
        ASSERT_EQ(PD_OK, OpenWithPassword(file, right, &doc));
        // The right password is accepted at the first question.
        EXPECT_EQ(1, right.asked);
        EXPECT_EQ(std::stoi(pages[1]), PageCount(doc));
        // Security changes need the owner.
        EXPECT_EQ(PD_NOT_AUTHORIZED, HFT_DOCGRAPH(T(), PDDocSetPermissions)(doc, 0));
        // The number is the length of the password in characters. A failed try leaves the document
        // as it was: the next call is still refused, and the right password still works after it.
        EXPECT_EQ(PD_NOT_AUTHORIZED, HFT_DOCGRAPH(T(), PDDocAuthenticateOwner)(doc, u"wrong", 5));
        EXPECT_EQ(PD_NOT_AUTHORIZED, HFT_DOCGRAPH(T(), PDDocSetEncryption)(doc, 4, 256));
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocAuthenticateOwner)(doc, u"owner", 5));
        // The same kind of call that was refused above now succeeds. The value has all bits set
        // but the lowest two, which the PDF format reserves as 0.
        EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetPermissions)(doc, 0xFFFFFFFCu));
        HFT_DOCGRAPH(T(), PDDocClose)(doc);

        PasswordSource wrong{u"guess"};
        PDDoc none = nullptr;
        EXPECT_EQ(PD_NOT_AUTHORIZED, OpenWithPassword(file, wrong, &none));
        // The library asks three times before it gives up, then reports PD_NOT_AUTHORIZED and
        // leaves the document null.
        EXPECT_EQ(3, wrong.asked);
        EXPECT_EQ(nullptr, none);
        // With no callback to ask, the open ends as PD_STOPPED, which callers can tell from a
        // wrong password.
        EXPECT_EQ(PD_STOPPED, OpenFile(file, &none));
    }
}

TEST_F(DocumentOracleTest, AnEmptyUserPasswordOpensWithoutAskingTheCallback)
{
    const std::filesystem::path file = folder_ / "empty-user.pdf";
    ASSERT_EQ(0, docgraphtest::Run("qpdf --encrypt '' owner 256 -- " + Quote(plain_) + " " + Quote(file)));
    PasswordSource never{u"unused"};
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, OpenWithPassword(file, never, &doc));
    // The callback's text matches neither password in the qpdf command, so a question would show
    // in this counter and would not help the open.
    EXPECT_EQ(0, never.asked);
    EXPECT_EQ(6, PageCount(doc));
    HFT_DOCGRAPH(T(), PDDocClose)(doc);
}

TEST_F(DocumentOracleTest, InformationSavedIncrementallyAppendsToTheOriginal)
{
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(plain_, &doc));
    _PDDocInfoRec info{};
    // The current values are read first and only the title is replaced, so the other fields are
    // set back as they were.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetInfo)(doc, &info));
    // Mixes accented Latin letters with Japanese ones, so no single-byte encoding can hold it and
    // the title has to be stored as Unicode.
    const std::u16string title = u"Gr\u00fc\u00dfe \u65e5\u672c";
    info.title = title.c_str();
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetInfo)(doc, &info));
    _PDDocInfoRec back{};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetInfo)(doc, &back));
    EXPECT_EQ(title, std::u16string(back.title));
    const std::filesystem::path out = folder_ / "titled.pdf";
    ASSERT_EQ(PD_OK, Save(doc, out, PD_SAVE_INCREMENTAL));
    HFT_DOCGRAPH(T(), PDDocClose)(doc);

    EXPECT_EQ(0, docgraphtest::Run("qpdf --check " + Quote(out) + " >/dev/null"));
    // The same title as UTF-8. The literal is split before "e" because that letter is a hex digit
    // and would otherwise be read as part of the escape \x9f.
    EXPECT_NE(std::string::npos,
        Output("pdfinfo " + Quote(out))
            .find("Gr\xc3\xbc\xc3\x9f"
                  "e \xe6\x97\xa5\xe6\x9c\xac"));
    const std::string original = ReadFile(plain_), saved = ReadFile(out);
    ASSERT_GT(saved.size(), original.size());
    // An incremental save only appends: the old file must be an unchanged prefix, which also keeps
    // the offsets in its cross-reference table true.
    EXPECT_EQ(original, saved.substr(0, original.size()));
}

// The encryption is chosen first, then both passwords and the permissions are set, and a full save
// applies them. qpdf reads the result with the user password.
TEST_F(DocumentOracleTest, FullSaveWithAes256WritesRevision6AndThePermissions)
{
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(plain_, &doc));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetEncryption)(doc, 4, 256));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetUserPassword)(doc, u"user", 4));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetOwnerPassword)(doc, u"owner", 5));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocSetPermissions)(doc, 0xFFFFF0C4u));
    uint32_t permissions = 0;
    // Read back because the check below compares the file with what the document reports, not with
    // the number passed in.
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetPermissions)(doc, &permissions));
    const std::filesystem::path out = folder_ / "aes256.pdf";
    ASSERT_EQ(PD_OK, Save(doc, out, 0));
    HFT_DOCGRAPH(T(), PDDocClose)(doc);

    const std::string shown = Output("qpdf --password=user --show-encryption " + Quote(out));
    EXPECT_NE(std::string::npos, shown.find("R = 6")) << shown;
    // qpdf prints the permissions as a signed number, hence the cast: 0xFFFFF0C4, for example,
    // reads as -3900.
    EXPECT_NE(std::string::npos, shown.find("P = " + std::to_string(static_cast<int32_t>(permissions)))) << shown;
    EXPECT_EQ(0, docgraphtest::Run("qpdf --password=user --check " + Quote(out) + " >/dev/null"));
}

TEST_F(DocumentOracleTest, PageListEditsSaveInTheirNewOrder)
{
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(plain_, &doc));
    PDDoc source = nullptr;
    // A second, independent open of the same file, so pages come from another document while this
    // one is being edited.
    ASSERT_EQ(PD_OK, OpenFile(plain_, &source));
    // 1 2 3 4 5 6 -> move 4,5 after 1 -> 1 4 5 2 3 6 -> delete 2 -> 1 4 2 3 6
    // -> insert the source's 6 after the first page -> 1 6 4 2 3 6
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocMovePages)(doc, 0, 3, 4, nullptr, nullptr));
    // Ranges are zero-based and include both ends. After the move, index 2 is the page showing 5,
    // so that page is deleted; {5, 5} is the source's page showing 6. The move itself uses the
    // same counting: pages 3 to 4 go after page 0.
    const uint32_t second[2] = {2, 2}, sixth[2] = {5, 5};
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocDeletePages)(doc, second, nullptr, nullptr));
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocInsertPages)(doc, 0, source, sixth, nullptr, nullptr));
    const std::filesystem::path out = folder_ / "edited.pdf";
    // The source is still open here and is closed only after the save.
    ASSERT_EQ(PD_OK, Save(doc, out, 0));
    HFT_DOCGRAPH(T(), PDDocClose)(source);
    HFT_DOCGRAPH(T(), PDDocClose)(doc);

    const std::string text = Output("pdftotext -layout " + Quote(out) + " -");
    std::vector<std::string> order;
    // One digit is enough, as the file has six pages. pdftotext writes the pages in document
    // order, so the matches give the saved order.
    const std::regex page("PAGE ([0-9])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), page); it != std::sregex_iterator(); ++it) {
        order.push_back((*it)[1]);
    }
    EXPECT_EQ((std::vector<std::string>{"1", "6", "4", "2", "3", "6"}), order);
    EXPECT_EQ(0, docgraphtest::Run("qpdf --check " + Quote(out) + " >/dev/null"));
}

// "Drop outlines" belongs to the save that asked for it.
TEST_F(DocumentOracleTest, OptimisedSaveOptionsDoNotCarryOverToTheNextSave)
{
    const std::filesystem::path outlined = folder_ / "outlined.pdf";
    // pikepdf adds one outline entry pointing at the first page.
    ASSERT_EQ(0,
        docgraphtest::Run("/usr/bin/python3 -c \"import pikepdf, sys\n"
                          "pdf = pikepdf.open(sys.argv[1])\n"
                          "with pdf.open_outline() as o: o.root.append(pikepdf.OutlineItem('One', 0))\n"
                          "pdf.save(sys.argv[2])\" "
            + Quote(plain_) + " " + Quote(outlined)));
    // Returns what Python prints, line end included, hence "1\n" in the comparisons. If the script
    // fails the text is empty and matches neither expected value.
    auto outlineCount = [](const std::filesystem::path& file) {
        return Output("/usr/bin/python3 -c \"import pikepdf, sys\n"
                      "pdf = pikepdf.open(sys.argv[1])\n"
                      "with pdf.open_outline() as o: print(len(o.root))\" "
            + Quote(file));
    };
    // Confirms that the input has an outline; without it, "0" after the dropping save would prove
    // nothing.
    ASSERT_EQ("1\n", outlineCount(outlined));
    _PDDocSaveOptionsRec options{};
    options.dropOutlines = 1;
    // Both are open before either is saved, so an option left behind in the library by the first
    // save would reach the second.
    PDDoc first = nullptr, second = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(outlined, &first));
    ASSERT_EQ(PD_OK, OpenFile(outlined, &second));
    ASSERT_EQ(PD_OK, Save(first, folder_ / "dropped.pdf", PD_SAVE_COPY, &options));
    ASSERT_EQ(PD_OK, Save(second, folder_ / "kept.pdf", PD_SAVE_COPY));
    HFT_DOCGRAPH(T(), PDDocClose)(first);
    HFT_DOCGRAPH(T(), PDDocClose)(second);
    EXPECT_EQ("0\n", outlineCount(folder_ / "dropped.pdf"));
    EXPECT_EQ("1\n", outlineCount(folder_ / "kept.pdf"));

    // Two saves at once: each keeps to its own options.
    constexpr int kRounds = 4;
    // Captures by reference, which holds because the thread is joined before the locals go. An
    // ASSERT failing in here ends only this lambda, not the test.
    std::thread dropping([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Each round opens its own document: the two threads share the library and the input
            // file, but no handle.
            PDDoc doc = nullptr;
            ASSERT_EQ(PD_OK, OpenFile(outlined, &doc));
            EXPECT_EQ(PD_OK, Save(doc, folder_ / ("dropped" + std::to_string(i) + ".pdf"), PD_SAVE_COPY, &options));
            HFT_DOCGRAPH(T(), PDDocClose)(doc);
        }
    });
    // Runs on the main thread at the same time as the dropping saves, and passes no options.
    for (int i = 0; i < kRounds; ++i) {
        PDDoc doc = nullptr;
        ASSERT_EQ(PD_OK, OpenFile(outlined, &doc));
        EXPECT_EQ(PD_OK, Save(doc, folder_ / ("kept" + std::to_string(i) + ".pdf"), PD_SAVE_COPY));
        HFT_DOCGRAPH(T(), PDDocClose)(doc);
    }
    // The files are looked at only after the join, when both sides have finished writing.
    dropping.join();
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ("1\n", outlineCount(folder_ / ("kept" + std::to_string(i) + ".pdf"))) << i;
        EXPECT_EQ("0\n", outlineCount(folder_ / ("dropped" + std::to_string(i) + ".pdf"))) << i;
    }
}

TEST_F(DocumentOracleTest, TheOpenActionIsAnActionOrADestination)
{
    const std::filesystem::path action = folder_ / "action.pdf", destination = folder_ / "destination.pdf";
    // One run writes two files: first with an action dictionary as /OpenAction, then with that
    // replaced by an array, a destination that fits the third page.
    ASSERT_EQ(0,
        docgraphtest::Run("/usr/bin/python3 -c \"import pikepdf, sys\n"
                          "pdf = pikepdf.open(sys.argv[1])\n"
                          "pdf.Root.OpenAction = pdf.make_indirect(pikepdf.Dictionary(S=pikepdf.Name.URI, "
                          "URI=pikepdf.String('https://example.org/')))\n"
                          "pdf.save(sys.argv[2])\n"
                          "pdf.Root.OpenAction = pikepdf.Array([pdf.pages[2].obj, pikepdf.Name.Fit])\n"
                          "pdf.save(sys.argv[3])\" "
            + Quote(plain_) + " " + Quote(action) + " " + Quote(destination)));
    // The release entry is taken by its number, 63, so its type has to be given here; a wrong
    // number would call some other function through this type.
    auto release = ZURA::EntryAt<HFTHandleReleaseProc>(T(), 63);
    PDDoc doc = nullptr;
    ASSERT_EQ(PD_OK, OpenFile(action, &doc));
    PDAction openAction = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetOpenAction)(doc, &openAction));
    EXPECT_NE(nullptr, openAction);
    // Points at itself as a mark. For an open action that is an action, PDDocGetOpenDest succeeds
    // and leaves the output as it was.
    PDDest untouched = reinterpret_cast<PDDest>(&untouched);
    EXPECT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetOpenDest)(doc, &untouched));
    EXPECT_EQ(reinterpret_cast<PDDest>(&untouched), untouched);
    // The action handle keeps its document after the caller's handle goes.
    HFT_DOCGRAPH(T(), PDDocClose)(doc);
    release(openAction);

    ASSERT_EQ(PD_OK, OpenFile(destination, &doc));
    PDDest openDest = nullptr;
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetOpenDest)(doc, &openDest));
    EXPECT_NE(nullptr, openDest);
    // Preset to non-null, because here the other rule holds: PDDocGetOpenAction writes null when
    // the file has a destination instead.
    openAction = reinterpret_cast<PDAction>(&openAction);
    ASSERT_EQ(PD_OK, HFT_DOCGRAPH(T(), PDDocGetOpenAction)(doc, &openAction));
    EXPECT_EQ(nullptr, openAction);
    HFT_DOCGRAPH(T(), PDDocClose)(doc);
    // The destination's handle is released after its document is closed, just like the action's.
    release(openDest);
}

} // namespace
