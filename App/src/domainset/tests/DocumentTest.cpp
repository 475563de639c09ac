// The document object through its table: its shape and call by name, the
// hold on page-content notifications, locks, the modified flag and the
// commands stack, saves of temporary documents, closing while the purger
// waits, and the event payloads.
#include "DocumentTestSupport.h"

#include <payloads/DocumentPayloads.h>

#include <support-proxy/Charsetkit.h>
#include <task/details/Future.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace doctest;
using namespace BLDocumentApi;

// The model is running before each test body. StartDocumentModel does its work only on the first
// call in the process, so later tests pass straight through it. The DocumentPayloads tests use no
// fixture and start the model through NewDocument where they need a document.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override { StartDocumentModel(); }
};

TEST_F(DocumentTest, TableHasItsSizeAndSaveByNameIsTheEntry)
{
    // Two documents begin in the same state, so that a save called by name and one through the
    // table entry can be checked for the same results.
    BasicServiceObjectPtr byName = NewDocument(1);
    BasicServiceObjectPtr direct = NewDocument(1);
    EXPECT_EQ(352u, byName->tableSize);
    // Counted at four to an entry, 352 makes 88 entries, so this holds only while
    // kGetJavaScriptContext is below 88.
    EXPECT_GT(byName->tableSize, 4u * kGetJavaScriptContext);
    EXPECT_STREQ("BLDocument", byName->interfaceName);

    const std::filesystem::path folder = Scratch();
    SaveTarget first(folder / "by-name.pdf"), second(folder / "direct.pdf");
    EXPECT_EQ(0, byName->InvokeMethod(byName.get(), "Save", &first.params));
    EXPECT_EQ(0, Call<SaveFn>(direct.get(), kSave, &second.params));
    for (ServiceObject* document : {byName.get(), direct.get()}) {
        EXPECT_FALSE(Modified(document));
        // Starts at 1 so that the 0 expected below has to be written by the call: a saved document
        // no longer counts as temporary.
        PDBool temporary = 1;
        EXPECT_EQ(0, Call<FlagOutFn>(document, kIsTempFile, &temporary));
        EXPECT_EQ(0, temporary);
    }
    EXPECT_EQ(u"by-name.pdf", Title(byName.get()));
    EXPECT_EQ(u"direct.pdf", Title(direct.get()));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "by-name.pdf"));

    // A null out pointer is refused with status 3, and the document keeps an error message that
    // names the method and the code.
    EXPECT_EQ(3, Call<TextOutFn>(byName.get(), kGetTitle, nullptr));
    EXPECT_EQ("BLDocument::GetTitle() failed, code: 3",
        Charsetkit::Utf16ToUtf8(sotest::ReadLastError(byName.get()).message));
}

TEST_F(DocumentTest, NumberedTitlesCountAndPlainOnesLeaveTheCount)
{
    // The count is shared by the whole process and other tests may have moved it, so the titles
    // are checked relative to it. With 4 here, the numbered documents become 5 and 6, and the
    // plain one made between them uses up no number.
    const uint32_t before = domainset::GetNewDocsIndex();
    BasicServiceObjectPtr first = domainset::CreateNewDocument(1, true, false);
    BasicServiceObjectPtr plain = domainset::CreateNewDocument(2, false, false);
    BasicServiceObjectPtr second = domainset::CreateNewDocument(3, true, false);
    EXPECT_EQ("New Portable Document " + std::to_string(before + 1), Charsetkit::Utf16ToUtf8(Title(first.get())));
    EXPECT_EQ("New Portable Document", Charsetkit::Utf16ToUtf8(Title(plain.get())));
    EXPECT_EQ("New Portable Document " + std::to_string(before + 2), Charsetkit::Utf16ToUtf8(Title(second.get())));
}

// How the hold on page-content notifications gathers them: each case runs
// steps on a document with six pages; "n P" notifies page P with one
// rectangle, the others are entries of the table.
struct HoldCase {
    // Becomes the last part of the test's name, so it may hold only characters that GoogleTest
    // accepts there.
    const char* name;
    std::vector<std::string> steps;
    // The expected lines in order. The "|" is put in by the step of the same name and divides what
    // was delivered before that point from what came after.
    std::vector<std::string> events;
};

class HoldTest : public DocumentTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTest, DeliversPendingChangesOncePerPageWhenTheLastHoldEnds)
{
    // Six pages make the page numbers 0 to 5 valid for the steps.
    BasicServiceObjectPtr document = NewDocument(6);
    DocumentEvents events(document.get());
    const SLRectF rect{1, 2, 3, 4};
    for (const std::string& step : GetParam().steps) {
        if (step.rfind("n ", 0) == 0) {
            // The page number follows the two characters "n ", so "n 4" notifies page 4.
            EXPECT_EQ(0,
                Call<NotifyPageContentChangedFn>(document.get(), kNotifyPageContentChanged,
                    static_cast<uint32_t>(std::stoul(step.substr(2))), &rect, 1u));
        } else if (step == "begin") {
            EXPECT_EQ(0, Call<NoArgumentFn>(document.get(), kBeginCommandTransaction));
        } else if (step == "end") {
            EXPECT_EQ(0, Call<NoArgumentFn>(document.get(), kEndCommandTransaction));
        } else if (step == "suspend") {
            EXPECT_EQ(0, Call<NoArgumentFn>(document.get(), kSuspendPageContentNotifications));
        } else if (step == "resume") {
            EXPECT_EQ(0, Call<NoArgumentFn>(document.get(), kResumePageContentNotifications));
        } else if (step == "|") {
            // The marker goes into the same record as the events, so its place shows what had been
            // delivered by then.
            events.Add("|");
        }
    }
    EXPECT_EQ(GetParam().events, events.Take());
}

// In NestedTransactions the first "end" leaves one hold, so nothing precedes the marker; the
// second delivers page 1 with one rectangle, then page 4 with two. Two suspends likewise need two
// resumes. In ResumeWithoutSuspend the extra resume still counts: the hold goes to -1, the next
// suspend brings it only to 0 and page 2 goes out at once. The second suspend makes it 1, which
// keeps page 5 back until the last resume.
INSTANTIATE_TEST_SUITE_P(Cases, HoldTest,
    ::testing::Values(HoldCase{"OutsideAnyHold", {"n 3", "n 3"}, {"content 3 1", "content 3 1"}},
        HoldCase{"NestedTransactions", {"begin", "begin", "n 4", "n 1", "end", "|", "n 4", "end"},
            {"|", "content 1 1", "content 4 2"}},
        HoldCase{"TwoSuspendsOneResume", {"suspend", "suspend", "n 2", "resume", "|", "resume"}, {"|", "content 2 1"}},
        HoldCase{"ResumeWithoutSuspend", {"resume", "n 1", "suspend", "n 2", "suspend", "n 5", "|", "resume"},
            {"content 1 1", "content 2 1", "|", "content 5 1"}}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, ChangesInsideDoArriveAfterTheCommandInPageOrder)
{
    cmdtest::Registration edit = cmdtest::Registration::Command("Edit");
    BasicServiceObjectPtr document = NewDocument(6);
    DocumentEvents events(document.get());
    cmdtest::Script script("edit");
    const SLRectF rect{0, 10, 10, 0};
    std::vector<std::string> seenDuringCommand;
    // Runs inside the command, while Do has the notifications on hold. Pages are given out of
    // order and page 5 twice, to show both the sorting and the gathering.
    script.beforeDo = [&] {
        for (uint32_t page : {5u, 2u, 5u}) {
            Call<NotifyPageContentChangedFn>(document.get(), kNotifyPageContentChanged, page, &rect, 1u);
        }
        // Taken while the command is still running, so a notification that slipped past the hold
        // would land here and not in the final list.
        seenDuringCommand = events.Take();
    };
    EXPECT_EQ(0,
        Call<DoFn>(document.get(), kDo, edit.Name(), static_cast<void*>(&script),
            static_cast<ServiceObject**>(nullptr)));
    EXPECT_TRUE(seenDuringCommand.empty());
    // The modified event comes before the held page changes. Page 5, notified twice with one
    // rectangle, arrives as one event with a count of 2.
    EXPECT_EQ((std::vector<std::string>{"modified 1", "content 2 1", "content 5 2"}), events.Take());
}

TEST_F(DocumentTest, AFailingCommandEndsItsHoldAndReturnsTheStacksCode)
{
    cmdtest::Registration edit = cmdtest::Registration::Command("Edit");
    BasicServiceObjectPtr document = NewDocument(3);
    DocumentEvents events(document.get());
    // The command ends with 0x2a, and Do has to return that same value.
    cmdtest::Script failing("failing", {0x2a});
    const SLRectF rect{0, 10, 10, 0};
    failing.beforeDo = [&] {
        Call<NotifyPageContentChangedFn>(document.get(), kNotifyPageContentChanged, 1u, &rect, 1u);
    };
    EXPECT_EQ(0x2a,
        Call<DoFn>(document.get(), kDo, edit.Name(), static_cast<void*>(&failing),
            static_cast<ServiceObject**>(nullptr)));
    // The change notified before the failure is still delivered. There is no "modified" line,
    // unlike after a command that succeeds.
    EXPECT_EQ((std::vector<std::string>{"content 1 1"}), events.Take());
    // The hold is over: a notification goes out at once.
    EXPECT_EQ(0, Call<NotifyPageContentChangedFn>(document.get(), kNotifyPageContentChanged, 2u, &rect, 1u));
    EXPECT_EQ((std::vector<std::string>{"content 2 1"}), events.Take());
}

TEST_F(DocumentTest, UndoToAnEmptyStackCleansOnlyWhatTheStackChanged)
{
    cmdtest::Registration edit = cmdtest::Registration::Command("Edit");
    const std::filesystem::path file = Scratch() / "saved.pdf";
    {
        // A new document counts as modified from the start, so the test needs one opened from a
        // file to begin clean. The inner scope lets go of the saved document before the file is
        // opened.
        BasicServiceObjectPtr made = NewDocument(1);
        SaveTarget target(file);
        ASSERT_EQ(0, Call<SaveFn>(made.get(), kSave, &target.params));
    }
    cmdtest::Script script("edit");
    // Both passes do and undo one command. Only the second also calls SetModified, and that mark
    // has to outlast the undo.
    for (const bool markedOutside : {false, true}) {
        SCOPED_TRACE(markedOutside ? "marked modified outside the stack" : "only the stack's edit");
        BasicServiceObjectPtr document = OpenFile(file);
        EXPECT_FALSE(Modified(document.get()));
        ASSERT_EQ(0,
            Call<DoFn>(document.get(), kDo, edit.Name(), static_cast<void*>(&script),
                static_cast<ServiceObject**>(nullptr)));
        EXPECT_TRUE(Modified(document.get()));
        if (markedOutside) {
            EXPECT_EQ(0, Call<FlagFn>(document.get(), kSetModified, 1));
        }
        // The undo empties the stack and takes back the modification that came from it, so what
        // remains is the mark set from outside, if there was one.
        EXPECT_EQ(0, Call<NoArgumentFn>(document.get(), kUndo));
        EXPECT_EQ(markedOutside, Modified(document.get()));
        // SetModified sets, never clears.
        EXPECT_EQ(0, Call<FlagFn>(document.get(), kSetModified, 0));
        EXPECT_EQ(markedOutside, Modified(document.get()));
    }
}

TEST_F(DocumentTest, NewDocumentsAreModifiedUntilSavedUnlessCleanIsAllowed)
{
    // With no pages asked for, NewDocument changes nothing after creation, so the flag seen is the
    // one the document was made with.
    BasicServiceObjectPtr kept = NewDocument(0);
    BasicServiceObjectPtr clean = NewDocument(0, true);
    EXPECT_TRUE(Modified(kept.get()));
    EXPECT_EQ(0, Call<FlagFn>(kept.get(), kSetModified, 0));
    EXPECT_TRUE(Modified(kept.get()));
    EXPECT_FALSE(Modified(clean.get()));
}

TEST_F(DocumentTest, ATemporaryDocumentSavedOntoItsOwnPathKeepsTheFile)
{
    BasicServiceObjectPtr document = NewDocument(1);
    // Read before the save, while the path still names the temporary file.
    const std::u16string own = Path(document.get());
    ASSERT_FALSE(own.empty());
    SaveTarget target{std::filesystem::path(Charsetkit::Utf16ToUtf8(own))};
    ASSERT_EQ(0, Call<SaveFn>(document.get(), kSave, &target.params));
    // Drops the test's reference so that the document closes. A temporary document would take its
    // file with it, but saving onto that path has made the file an ordinary one.
    document.Reset();
    EXPECT_TRUE(std::filesystem::is_regular_file(Charsetkit::Utf16ToUtf8(own)));
    // The document no longer removes this file, so the test has to.
    std::filesystem::remove(Charsetkit::Utf16ToUtf8(own));
}

TEST_F(DocumentTest, ATemporaryDocumentSavedElsewhereLosesItsTemporaryFile)
{
    BasicServiceObjectPtr document = NewDocument(1);
    const std::string own = Charsetkit::Utf16ToUtf8(Path(document.get()));
    SaveTarget target(Scratch() / "elsewhere.pdf");
    ASSERT_EQ(0, Call<SaveFn>(document.get(), kSave, &target.params));
    // Checked while the document is still open: the temporary file goes with the save, not with
    // the close.
    EXPECT_FALSE(std::filesystem::exists(own));
}

// Lock and unlock steps with the status of each and the events they raise.
TEST_F(DocumentTest, LockCountsRaiseTheirEventOnTheStepsToAndFromZero)
{
    BasicServiceObjectPtr document = NewDocument(0);
    DocumentEvents events(document.get());
    // One call with the status it must return and the lines it must raise; an empty list means
    // that the call has to stay silent.
    struct Step {
        uint32_t entry;
        uint32_t flags;
        int32_t status;
        std::vector<std::string> events;
    };
    // Flags 1 and 2 have a count each, and an event carries the new state. Locking 3 and then 1
    // gives counts of 2 and 1; unlocking 2 brings the second to zero and raises "locked 1".
    // Unlocking 3 then fails with 1, since flag 2 is not held, and leaves the other count alone:
    // the next unlock of 1 still succeeds and raises "locked 0". Locking or unlocking with no
    // flags returns 3.
    const Step steps[] = {
        {kUnlockDocument, 3, 1, {}},
        {kLockDocument, 0, 3, {}},
        {kUnlockDocument, 0, 3, {}},
        {kLockDocument, 3, 0, {"locked 3"}},
        {kLockDocument, 1, 0, {}},
        {kUnlockDocument, 2, 0, {"locked 1"}},
        {kUnlockDocument, 1, 0, {}},
        {kUnlockDocument, 3, 1, {}},
        {kUnlockDocument, 1, 0, {"locked 0"}},
        {kUnlockDocument, 1, 1, {}},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(step.status, Call<LockFn>(document.get(), step.entry, step.flags));
        EXPECT_EQ(step.events, events.Take());
    }
    EXPECT_EQ(0u, LockedState(document.get()));
}

TEST_F(DocumentTest, AnAsynchronousCommandWriteLocksTheDocumentWhileItRuns)
{
    cmdtest::Registration edit = cmdtest::Registration::Command("Edit");
    BasicServiceObjectPtr document = NewDocument(0);
    cmdtest::Script script("edit");
    sotest::Gate running, release;
    // The command reports that it has begun and then stays inside until the test lets it go, so
    // the lock can be read at a moment when the command is surely running.
    script.beforeDo = [&] {
        running.Open();
        release.Wait();
    };
    BasicServiceObjectPtr future;
    ASSERT_EQ(0, Call<DoFn>(document.get(), kDoAsync, edit.Name(), static_cast<void*>(&script), future.Receive()));
    running.Wait();
    EXPECT_EQ(1u, LockedState(document.get()));
    // Has to come before the wait on the future, which would otherwise never end, as the command
    // is blocked on this gate.
    release.Open();
    FutureApi::Wait(future.get());
    // The lock may be dropped a little after the future ends, so the state is polled and not read
    // once.
    EXPECT_TRUE(cmdtest::WaitUntil([&] { return LockedState(document.get()) == 0; }));
    // A synchronous command never locks.
    DocumentEvents events(document.get());
    // The recorder above is made only after the asynchronous run has unlocked, so a "locked" line
    // below can come only from this synchronous command.
    script.beforeDo = [&] { EXPECT_EQ(0u, LockedState(document.get())); };
    EXPECT_EQ(0,
        Call<DoFn>(document.get(), kDo, edit.Name(), static_cast<void*>(&script),
            static_cast<ServiceObject**>(nullptr)));
    // Other lines, such as the modified event, are allowed here.
    for (const std::string& line : events.Take()) {
        EXPECT_EQ(std::string::npos, line.find("locked")) << line;
    }
}

TEST_F(DocumentTest, ClosingDoesNotWaitForThePurgersPeriod)
{
    BasicServiceObjectPtr document = NewDocument(1);
    // Gives the purger time to settle into its wait, so that the close below meets it there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    document.Reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST_F(DocumentTest, SignedNotificationsNeedAFirstWord)
{
    BasicServiceObjectPtr document = NewDocument(0);
    DocumentEvents events(document.get());
    // A first word of zero is refused with 3 and raises nothing. The second word is not what
    // decides, as it is 5 in both calls.
    EXPECT_EQ(3, Call<NotifyDocumentSignedFn>(document.get(), kNotifyDocumentSigned, uintptr_t{0}, uintptr_t{5}));
    EXPECT_TRUE(events.Take().empty());
    EXPECT_EQ(0, Call<NotifyDocumentSignedFn>(document.get(), kNotifyDocumentSigned, uintptr_t{7}, uintptr_t{5}));
    EXPECT_EQ((std::vector<std::string>{"signed 7 5"}), events.Take());
}

TEST(DocumentPayloads, ANotificationCarriesADocumentOrAnError)
{
    const ServiceObjectException failure(0x20004, u"Failed to open a document", "Open", "file.cpp", 12);
    BasicServiceObjectPtr failed = domainset::BLDocManagerNotificationObject::Create(4, u"/a.pdf", failure, 0x12);
    // Starts at a value that is neither 0 nor 1, so the check shows that the call wrote it.
    uint8_t flag = 9;
    EXPECT_EQ(0, BLDocManagerNotificationApi::HaveDocument(failed.get(), &flag));
    EXPECT_EQ(0, flag);
    // A marker address that is only compared, never followed. It shows that GetDocument, having no
    // document to give, returns 1 and leaves the out pointer as it was.
    ServiceObject* untouched = reinterpret_cast<ServiceObject*>(0x1);
    EXPECT_EQ(1, BLDocManagerNotificationApi::GetDocument(failed.get(), &untouched));
    EXPECT_EQ(reinterpret_cast<ServiceObject*>(0x1), untouched);
    EXPECT_EQ(0, BLDocManagerNotificationApi::HaveError(failed.get(), &flag));
    EXPECT_EQ(1, flag);
    ServiceObjectErrorInfo info{};
    EXPECT_EQ(0, BLDocManagerNotificationApi::GetError(failed.get(), &info));
    EXPECT_EQ(0x20004, info.code);
    EXPECT_EQ(u"Failed to open a document", std::u16string(info.message));
    EXPECT_STREQ("Open", info.function);
    int32_t number = 0;
    EXPECT_EQ(0, BLDocManagerNotificationApi::GetDocumentOpenFlags(failed.get(), &number));
    EXPECT_EQ(0x12, number);

    BasicServiceObjectPtr document = NewDocument(0);
    // The same factory given a document in place of an exception. The two kinds mirror each other:
    // here GetDocument succeeds and GetError returns 1.
    BasicServiceObjectPtr saved = domainset::BLDocManagerNotificationObject::Create(0, u"/b.pdf", document.get(), 0);
    EXPECT_EQ(0, BLDocManagerNotificationApi::GetDocumentID(saved.get(), &number));
    // The number still held 0x12 from the check above, so this zero was written by GetDocumentID.
    EXPECT_EQ(0, number);
    BasicServiceObjectPtr held;
    EXPECT_EQ(0, BLDocManagerNotificationApi::GetDocument(saved.get(), held.Receive()));
    EXPECT_EQ(document.get(), held.get());
    EXPECT_EQ(1, BLDocManagerNotificationApi::GetError(saved.get(), &info));
    // Entry 0 is called straight from the table with a null out pointer, which it refuses with 3.
    EXPECT_EQ(3, SODetails::EntryAt<BLDocManagerNotificationApi::IntOutFn>(saved.get(), 0)(saved.get(), nullptr));
}

TEST(DocumentPayloads, APasswordAnswerIsKeptAsGiven)
{
    BasicServiceObjectPtr request = domainset::BLDocumentPasswordObject::Create();
    const char16_t* answer = nullptr;
    EXPECT_EQ(0, BLDocumentPasswordApi::GetPassword(request.get(), &answer));
    EXPECT_EQ(u"", std::u16string(answer));
    EXPECT_EQ(0, BLDocumentPasswordApi::SetPassword(request.get(), u"secret"));
    // The pointer is fetched again after each SetPassword, so no check reads one obtained before
    // the answer was replaced.
    EXPECT_EQ(0, BLDocumentPasswordApi::GetPassword(request.get(), &answer));
    EXPECT_EQ(u"secret", std::u16string(answer));
    EXPECT_EQ(0, BLDocumentPasswordApi::SetPassword(request.get(), u""));
    EXPECT_EQ(0, BLDocumentPasswordApi::GetPassword(request.get(), &answer));
    EXPECT_EQ(u"", std::u16string(answer));
    // A null answer is refused with 3; it is passed directly to entry 0 of the table.
    EXPECT_EQ(3, SODetails::EntryAt<BLDocumentPasswordApi::SetPasswordFn>(request.get(), 0)(request.get(), nullptr));
}

} // namespace
