/*
 * Drives the job proxy, the record serialisation and the print managers end to end, with no real
 * conversion server or office suite. An in-process server on a Unix socket records each request
 * and answers it with a configurable status line, then may set the job's success or failure event
 * in a shared folder. Shell scripts take the place of soffice and the opener and write their
 * arguments to files. A test adjusts the configuration first, builds the proxy from it, makes a
 * call, and then compares the result with the recorded requests and arguments.
 */
#include "CreatorProxy.h"
#include "CreatorRecords.h"
#include "PrintManagers.h"

#include <win/SingleAppGuard.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace CreatorServiceLib;
namespace fs = std::filesystem;

// A file that does not exist reads as an empty string, so a program that never ran shows up as a
// failed comparison and not as an exception.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Turns a request payload into wide text, one wchar_t per code point, so wchar_t has to be 32 bits
// wide. An odd byte at the end is dropped.
std::wstring FromUtf16Le(const std::string& bytes)
{
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        // A high surrogate is joined with the unit after it: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. When no unit follows, it is kept as it is.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const uint32_t low =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

// The stand-in conversion server: records every request, answers with the
// configured reply and, after a BeginJob, sets the job's success or failure
// event as told.
class StandInServer {
public:
    // What follows an accepted BeginJob. None leaves the client to its wait limit; Both sets the
    // two events for one job, to show which of them the client obeys.
    enum class Signal { None, Success, Failure, Both };
    struct Request {
        std::string method;
        std::wstring text;
    };

    // The socket is listening before the constructor returns, so a test may call the proxy at once
    // without waiting for the thread.
    StandInServer(fs::path socketPath, std::string eventFolder)
        : socketPath_(std::move(socketPath)), eventFolder_(std::move(eventFolder))
    {
        listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and its last byte is never written, so the path stays terminated.
        // A path too long for sun_path would be cut here.
        std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listen_, 8), 0);
        // Started in the body and not in the initialiser list: Serve uses the lock, the reply and
        // the signal, which are declared after thread_ and would not be constructed yet.
        thread_ = std::thread([this] { Serve(); });
    }
    ~StandInServer()
    {
        stop_ = true;
        // Wakes the thread out of a blocking accept, which then fails and ends Serve; without it
        // the join below could wait forever.
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        // The serving thread is joined first because it is the one that adds to signals_. After
        // that the list no longer changes and can be walked without the lock.
        thread_.join();
        for (std::thread& t : signals_) {
            t.join();
        }
    }

    void SetReply(std::string text)
    {
        std::lock_guard<std::mutex> hold(lock_);
        reply_ = std::move(text);
    }
    void SetSignal(Signal mode)
    {
        std::lock_guard<std::mutex> hold(lock_);
        signal_ = mode;
    }

    // Returns a copy taken under the lock, so a test can inspect it while the serving thread goes
    // on recording.
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    // Serves one connection at a time: a second client waits in the backlog until the first has
    // closed its connection.
    void Serve()
    {
        while (!stop_) {
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            Handle(fd);
            close(fd);
        }
    }
    // Reads requests until the peer closes. A request is a line "METHOD SIZE", then SIZE bytes of
    // UTF-16LE text; the answer is one line of text.
    void Handle(int fd)
    {
        for (;;) {
            std::string header;
            char c = 0;
            // Read byte by byte so that nothing of the payload behind the newline is taken along
            // with the header.
            while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
                header.push_back(c);
            }
            // The loop also ends when the peer closes; c then holds something other than a
            // newline, and the connection is done.
            if (c != '\n') {
                return;
            }
            const size_t space = header.find(' ');
            // SIZE counts bytes, not characters: the text "-1 42" is announced as 10.
            const size_t size = std::stoul(header.substr(space + 1));
            std::string payload(size, '\0');
            size_t got = 0;
            // A stream socket may deliver the payload in pieces, so receiving goes on until all
            // announced bytes are there.
            while (got < size) {
                const ssize_t n = recv(fd, payload.data() + got, size - got, 0);
                if (n <= 0) {
                    return;
                }
                got += static_cast<size_t>(n);
            }
            Request request{header.substr(0, space), FromUtf16Le(payload)};
            std::string reply;
            Signal signal = Signal::None;
            {
                // The request is recorded before its answer is sent, so a test whose call has
                // returned finds it in Requests(). Reply and signal are copied in the same step
                // and belong together even if the test changes them right after.
                std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(request);
                reply = reply_;
                signal = signal_;
            }
            const std::string answer = reply + "\n";
            // MSG_NOSIGNAL turns a client that has already hung up into a failed send; a SIGPIPE
            // would end the whole test process.
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            // A job is signalled only if it was accepted: "0x00000000" starts with "0x0", while a
            // failure such as "0x80004005" does not.
            if (request.method == "BeginJob" && reply.rfind("0x0", 0) == 0 && signal != Signal::None) {
                const std::wstring id = Creator::CreatorContextFromXml(request.text).CreatorId;
                std::lock_guard<std::mutex> hold(lock_);
                // Signalling runs on its own thread, so the delay does not hold up further
                // requests. The id and mode are captured by value because the request is gone by
                // then.
                signals_.emplace_back([this, id, signal] { SignalLater(id, signal); });
            }
        }
    }
    // Waits until the client has made the event, then sets it.
    void SignalLater(const std::wstring& id, Signal mode)
    {
        // The delay is a fixed time, so a job that waits for its signal takes about this long.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto set = [this, &id](const wchar_t* prefix) {
            std::u16string name;
            // The event's name is the prefix plus the job's id. Copying character by character is
            // enough, since the ids are plain ASCII GUIDs in braces.
            for (wchar_t c : std::wstring(prefix) + id) {
                name.push_back(static_cast<char16_t>(c));
            }
            WinCommon::SingleAppGuard event(eventFolder_, name);
            event.Started();
        };
        // Both: the success event first, so that a client woken by the
        // failure event always finds both set (set the other way round, a
        // client could wake between the two).
        if (mode == Signal::Success || mode == Signal::Both) {
            set(L"success_");
        }
        if (mode == Signal::Failure || mode == Signal::Both) {
            set(L"fail_");
        }
    }

    fs::path socketPath_;
    std::string eventFolder_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards the requests, the signal threads, the reply and the signal mode, which the test's
    // thread and the serving thread share.
    std::mutex lock_;
    std::vector<Request> requests_;
    std::vector<std::thread> signals_;
    // Together with the Success signal below, a server left unconfigured accepts each job and
    // reports it as done.
    std::string reply_ = "0x00000000";
    Signal signal_ = Signal::Success;
};

// Gives each test its own folder with the socket path, the events folder and the recording
// scripts, and a configuration pointing at them. No server is started here: a test that needs one
// creates it itself.
class CreatorProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep parallel runs apart. The server's socket lies in this
        // folder, so a very long test name could push its path past the limit of sun_path.
        root_ = fs::temp_directory_path()
            / ("creator-" + std::to_string(getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left; old argument
        // records would otherwise be appended to.
        fs::remove_all(root_);
        fs::create_directories(root_ / "events");
        fs::permissions(root_ / "events", fs::perms::owner_all, fs::perm_options::replace);
        // A stand-in soffice with Writer, Calc and Impress beside it; it
        // records its arguments, one per line, and exits with the code in
        // the "exit" file.
        fs::create_directories(root_ / "office" / "program");
        fs::create_directories(root_ / "office" / "share" / "registry");
        for (const char* layer : {"writer.xcd", "calc.xcd", "impress.xcd"}) {
            std::ofstream(root_ / "office" / "share" / "registry" / layer) << "<x/>";
        }
        WriteScript(root_ / "office" / "program" / "soffice", root_ / "soffice.args");
        WriteScript(root_ / "opener", root_ / "opener.args");
        config_.socketPath = (root_ / "server.sock").string();
        config_.eventFolder = (root_ / "events").string();
        config_.print.soffice = (root_ / "office" / "program" / "soffice").string();
        config_.print.opener = (root_ / "opener").string();
        config_.print.queue = "Conversion Queue";
        // An upper bound for jobs that do get a signal. Tests that expect the wait to run out
        // shorten it.
        config_.waitLimit = std::chrono::seconds(20);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The script appends to its record, so several runs add up; remove the record to look at a
    // single run. The exit code is read when the script runs, so a test can still set it after
    // SetUp, and without the "exit" file it is 0.
    void WriteScript(const fs::path& script, const fs::path& record)
    {
        // The temporary stream is closed at the end of this statement. A script still open for
        // writing could not be executed.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << record.string()
                              << "'\nexit $(cat '" << (root_ / "exit").string() << "' 2>/dev/null || echo 0)\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    fs::path root_;
    CreatorConfig config_;
};

// Pins the archive's header, its class attributes and the order of its elements, then reads the
// record back. Markup characters in a value have to be escaped on the way out and restored on the
// way in.
TEST(CreatorRecords, XmlCarriesTheElementsInOrder)
{
    Creator::CreatorContext context;
    context.CreatorSetts.OutputFile = L"a<b>&.pdf";
    context.CreatorSetts.Attachments = {L"one.txt", L"two.txt"};
    context.SessionIdContext.SessionId = 7;
    context.CreatorId = L"{00000000-0000-0000-0000-000000000000}";
    const std::wstring xml = Creator::ToXml(context);
    EXPECT_EQ(xml.rfind(L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>", 0), 0u);
    EXPECT_NE(xml.find(L"<!DOCTYPE boost_serialization>"), std::wstring::npos);
    EXPECT_NE(xml.find(L"<boost_serialization signature=\"serialization::archive\" version=\""), std::wstring::npos);
    EXPECT_NE(xml.find(L"<val class_id=\"0\" tracking_level=\"0\" version=\"0\">"), std::wstring::npos);
    // Entries without a closing bracket, such as "<CreatorSetts", leave room for attributes.
    // Values not set above are the record's defaults.
    const wchar_t* order[] = {L"<CreatorSetts", L"<ChooseFile>1<", L"<ShowResultingPDF>1<", L"<SendMailAfterConvert>0<",
        L"<OutputFile>a&lt;b&gt;&amp;.pdf<", L"<ShowBaloon>1<", L"<Office>0<", L"<DisableSetDefaultPrinter>0<",
        L"<Attachments", L"<count>2</count>", L"<item>one.txt</item>", L"<item>two.txt</item>", L"<SessionIdContext",
        L"<SessionId>7<", L"<CreatorId>{0000", L"<NeedResponse>0<", L"<PsFile></PsFile>"};
    size_t at = 0;
    for (const wchar_t* element : order) {
        // Each search starts at the previous match, so an element that exists but comes too early
        // is reported as missing.
        const size_t found = xml.find(element, at);
        ASSERT_NE(found, std::wstring::npos) << std::string(element, element + std::wcslen(element));
        at = found;
    }
    const Creator::CreatorContext back = Creator::CreatorContextFromXml(xml);
    EXPECT_EQ(back.CreatorSetts.OutputFile, context.CreatorSetts.OutputFile);
    EXPECT_EQ(back.CreatorSetts.Attachments, context.CreatorSetts.Attachments);
    EXPECT_EQ(back.CreatorId, context.CreatorId);

    Creator::ClientSettings client;
    client.ChooseFileName = true;
    client.SessionID = 3;
    client.ApplicationName = L"App \u00e9";
    const Creator::ClientSettings clientBack = Creator::ClientSettingsFromXml(Creator::ToXml(client));
    EXPECT_TRUE(clientBack.ChooseFileName);
    EXPECT_EQ(clientBack.SessionID, 3u);
    EXPECT_EQ(clientBack.ApplicationName, client.ApplicationName);
    // Broken XML throws; it does not yield a record of default values.
    EXPECT_ANY_THROW(Creator::CreatorContextFromXml(L"<garbage"));
}

TEST(CreatorRecords, CreatorIdsAreFreshGuids)
{
    const std::wregex guid(L"\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    const std::wstring first = CreatorProxy::NewCreatorId();
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(first.size(), 38u);
    EXPECT_TRUE(std::regex_match(first, guid));
    EXPECT_NE(first, CreatorProxy::NewCreatorId());
}

TEST_F(CreatorProxyTest, CreateFromFileOfWordDocumentPrintsAndWaits)
{
    StandInServer server(config_.socketPath, config_.eventFolder);
    CreatorProxy proxy(config_);
    const fs::path document = root_ / "a.docx";
    std::ofstream(document) << "doc";
    Creator::CreatorSettings settings;
    // Makes sure the flag starts out false, so that the check after the call proves CreateFromFile
    // set it in the caller's own settings.
    ASSERT_FALSE(settings.DisableSetDefaultPrinter);
    EXPECT_TRUE(proxy.CreateFromFile(settings, document.wstring(), true));
    EXPECT_TRUE(settings.DisableSetDefaultPrinter);
    const auto requests = server.Requests();
    // A job that succeeds costs one request: nothing is sent to the server when it ends.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "BeginJob");
    const Creator::CreatorContext sent = Creator::CreatorContextFromXml(requests[0].text);
    EXPECT_EQ(sent.CreatorId.size(), 38u);
    EXPECT_TRUE(sent.CreatorSetts.DisableSetDefaultPrinter);
    EXPECT_FALSE(sent.NeedResponse);
    EXPECT_EQ(ReadFile(root_ / "soffice.args"),
        "--headless\n--norestore\n--pt\nConversion Queue\n" + document.string() + "\n");
    // The job's events are gone with the job.
    EXPECT_TRUE(fs::is_empty(config_.eventFolder));
}

// The kind follows the last extension, whatever its case. Only the Word documents switch the
// default printer flag on; the HTML page also goes through the office but leaves it alone.
TEST_F(CreatorProxyTest, EachKindGoesToItsManager)
{
    StandInServer server(config_.socketPath, config_.eventFolder);
    CreatorProxy proxy(config_);
    const struct {
        const char* name;
        bool throughOffice;
        bool disablesDefaultPrinter;
    } cases[] = {
        {"report.DOC", true, true},
        {"letter.rtf", true, true},
        {"page.HTM", true, false},
        {"budget.xls", true, false},
        {"slides.pptx", true, false},
        {"notes.txt", false, false},
        {"archive.tar.gz", false, false},
    };
    for (const auto& c : cases) {
        // Both records are removed before each case, because the scripts append and the last check
        // relies on the absence of soffice.args.
        fs::remove(root_ / "soffice.args");
        fs::remove(root_ / "opener.args");
        // The document itself is never created: the scripts merely note the path they are given.
        const fs::path document = root_ / c.name;
        Creator::CreatorSettings settings;
        EXPECT_TRUE(proxy.CreateFromFile(settings, document.wstring(), false)) << c.name;
        EXPECT_EQ(settings.DisableSetDefaultPrinter, c.disablesDefaultPrinter) << c.name;
        const fs::path record = root_ / (c.throughOffice ? "soffice.args" : "opener.args");
        // The opener is started detached and may write its record after the call has returned, so
        // this polls for up to 100 times 20 ms, two seconds. The office is waited for, so its
        // record is already there.
        for (int i = 0; i < 100 && !fs::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string args = ReadFile(record);
        EXPECT_NE(args.find(document.string() + "\n"), std::string::npos) << c.name << ": " << args;
        EXPECT_EQ(fs::exists(root_ / "soffice.args"), c.throughOffice) << c.name;
    }
}

TEST_F(CreatorProxyTest, ServerSignalsDecideTheResult)
{
    StandInServer server(config_.socketPath, config_.eventFolder);
    CreatorProxy proxy(config_);
    struct Case {
        StandInServer::Signal signal;
        bool wait;
        bool reportFailure;
        bool expected;
    };
    // With both events set, success wins.
    const Case cases[] = {
        {StandInServer::Signal::Success, true, true, true},
        {StandInServer::Signal::Failure, true, true, false},
        {StandInServer::Signal::Both, true, true, true},
        // Without waiting (or without failure reports) the result does not
        // depend on the server's later signal.
        {StandInServer::Signal::Failure, false, true, true},
        {StandInServer::Signal::Failure, true, false, true},
    };
    for (const Case& c : cases) {
        server.SetSignal(c.signal);
        Creator::CreatorSettings settings;
        int runs = 0;
        EXPECT_EQ(proxy.Create(
                      settings, [&runs] { return ++runs > 0; }, c.wait, c.reportFailure),
            c.expected)
            << static_cast<int>(c.signal) << c.wait << c.reportFailure;
        // The action runs once per job, whatever the server signals afterwards.
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(CreatorProxyTest, NoSignalEndsAtTheWaitLimit)
{
    StandInServer server(config_.socketPath, config_.eventFolder);
    server.SetSignal(StandInServer::Signal::None);
    // Set before the proxy is built, and short, because this test has to sit out the whole limit.
    config_.waitLimit = std::chrono::milliseconds(200);
    CreatorProxy proxy(config_);
    Creator::CreatorSettings settings;
    EXPECT_FALSE(proxy.Create(
        settings, [] { return true; }, true, true));
}

TEST_F(CreatorProxyTest, NoEventsFolderFailsAWaitingJob)
{
    StandInServer server(config_.socketPath, config_.eventFolder);
    server.SetSignal(StandInServer::Signal::None);
    // The server was built with the existing folder; only the proxy gets the missing one, so it
    // has nowhere to make its events. A job that does not wait needs none and still succeeds.
    config_.eventFolder = (root_ / "missing" / "events").string();
    CreatorProxy proxy(config_);
    Creator::CreatorSettings settings;
    EXPECT_FALSE(proxy.Create(
        settings, [] { return true; }, true, true));
    EXPECT_TRUE(proxy.Create(
        settings, [] { return true; }, false, true));
}

TEST_F(CreatorProxyTest, FailedPrintCancelsTheJob)
{
    StandInServer server(config_.socketPath, config_.eventFolder);
    CreatorProxy proxy(config_);
    // The office script now exits with 3, which the print manager reports as a failed print.
    std::ofstream(root_ / "exit") << "3";
    const fs::path document = root_ / "sheet.xlsx";
    std::ofstream(document) << "x";
    Creator::CreatorSettings settings;
    EXPECT_FALSE(proxy.CreateFromFile(settings, document.wstring(), true));
    EXPECT_FALSE(settings.DisableSetDefaultPrinter);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "BeginJob");
    EXPECT_EQ(requests[1].method, "CancelJob");
    // The cancellation repeats the text of BeginJob, and with it the CreatorId that identifies the
    // job.
    EXPECT_EQ(requests[0].text, requests[1].text);

    // Without failure reports nothing is cancelled.
    EXPECT_FALSE(proxy.Create(
        settings, [] { return false; }, true, false));
    // Two requests from the first job plus the second job's BeginJob; a CancelJob would make it
    // four.
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(CreatorProxyTest, ServerFailuresBecomeTheErrorText)
{
    Creator::CreatorSettings settings;
    bool ran = false;
    // Assigns and returns true, so the action would count as a successful print if it were ever
    // run.
    auto action = [&ran] { return ran = true; };
    {
        CreatorConfig none = config_;
        none.socketPath.clear();
        CreatorProxy proxy(none);
        EXPECT_FALSE(proxy.Create(settings, action, true, true));
        EXPECT_EQ(proxy.GetErrorText(), L"Class not registered\r\n");
        // The call gives no result of its own; a failure is visible through the error text alone.
        proxy.EnableIEPrinting(true, 1);
        EXPECT_EQ(proxy.GetErrorText(), L"Class not registered\r\n");
    }
    CreatorProxy proxy(config_);
    // Configured but nobody listening.
    EXPECT_FALSE(proxy.CreateFromFile(settings, (root_ / "a.doc").wstring(), true));
    EXPECT_EQ(proxy.GetErrorText(), L"Server execution failed\r\n");
    {
        CreatorConfig longPath = config_;
        // 205 characters do not fit into a socket address, so this has to fail with an error text
        // and not reach some shortened path.
        longPath.socketPath = "/tmp/" + std::string(200, 's');
        CreatorProxy tooLong(longPath);
        EXPECT_FALSE(tooLong.Create(settings, action, true, true));
        EXPECT_FALSE(tooLong.GetErrorText().empty());
    }
    // The proxy above was built, and has already failed once, before this server existed; its
    // later calls still get through.
    StandInServer server(config_.socketPath, config_.eventFolder);
    // Text after the code is taken as the message. A bare code is looked up, and an unknown one is
    // quoted. A reply that is no code at all, has no digits or exceeds 32 bits, as 0x1ffffffff
    // does with 33, gives the general failure.
    const struct {
        const char* reply;
        const wchar_t* text;
    } replies[] = {
        {"0x80004005 The printer is offline", L"The printer is offline"},
        {"0x80070005", L"Access is denied.\r\n"},
        {"0x8123ABCD", L"Unknown error 0x8123ABCD"},
        {"garbage", L"Catastrophic failure\r\n"},
        {"0x", L"Catastrophic failure\r\n"},
        {"0x1ffffffff", L"Catastrophic failure\r\n"},
    };
    for (const auto& r : replies) {
        server.SetReply(r.reply);
        EXPECT_FALSE(proxy.Create(settings, action, true, true)) << r.reply;
        EXPECT_EQ(proxy.GetErrorText(), r.text) << r.reply;
    }
    // A failed BeginJob runs no print action and sends nothing more.
    EXPECT_FALSE(ran);
    // One BeginJob per reply and no CancelJob, since a job that was refused has nothing to cancel.
    EXPECT_EQ(server.Requests().size(), std::size(replies));
    EXPECT_FALSE(fs::exists(root_ / "soffice.args"));
}

TEST_F(CreatorProxyTest, SilentServerEndsTheCall)
{
    // Listening, but never accepting nor answering.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, config_.socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 8), 0);
    // The kernel completes the connection from the backlog although nobody accepts it, so it is
    // the missing answer that this timeout has to end.
    config_.callTimeout = std::chrono::milliseconds(200);
    CreatorProxy proxy(config_);
    Creator::CreatorSettings settings;
    bool ran = false;
    EXPECT_FALSE(proxy.Create(
        settings, [&ran] { return ran = true; }, true, true));
    EXPECT_FALSE(ran);
    EXPECT_EQ(proxy.GetErrorText(), L"Server execution failed\r\n");
    close(fd);
}

TEST_F(CreatorProxyTest, EnableIEPrintingSendsTheSwitchAndValue)
{
    StandInServer server(config_.socketPath, config_.eventFolder);
    CreatorProxy proxy(config_);
    proxy.EnableIEPrinting(true, 42);
    proxy.EnableIEPrinting(false, -5);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "EnableIEPrinting");
    // True travels as -1 and false as 0, followed by the value in decimal.
    EXPECT_EQ(requests[0].text, L"-1 42");
    EXPECT_EQ(requests[1].text, L"0 -5");
    EXPECT_TRUE(proxy.GetErrorText().empty());
}

TEST_F(CreatorProxyTest, PrintManagersRunProgramsWithArgumentVectors)
{
    // Quotes, spaces, a newline and a leading dash reach the program as one
    // argument each, untouched by any shell.
    const std::string odd = "-it's \"a\"\nb; $(x).docx";
    // The managers are used directly, without proxy or server. The name is relative and starts
    // with a dash, so it arrives with "./" in front.
    WordManager word(config_.print);
    EXPECT_TRUE(word.Print(CreatorServiceLib::WidePath(odd)));
    EXPECT_EQ(ReadFile(root_ / "soffice.args"), "--headless\n--norestore\n--pt\nConversion Queue\n./" + odd + "\n");

    UnknownFormatManager unknown(config_.print);
    EXPECT_TRUE(unknown.Print((root_ / "notes.txt").wstring()));
    for (int i = 0; i < 100 && !fs::exists(root_ / "opener.args"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ReadFile(root_ / "opener.args"), (root_ / "notes.txt").string() + "\n");

    PrintSetup missing = config_.print;
    missing.opener = (root_ / "no-such-opener").string();
    missing.soffice = (root_ / "no-such-office").string();
    EXPECT_FALSE(UnknownFormatManager(missing).Print(L"x.txt"));
    EXPECT_FALSE(ExcelManager(missing).Print(L"x.xls"));
    // Without a queue the print is refused, even though the office program is there.
    PrintSetup noQueue = config_.print;
    noQueue.queue.clear();
    EXPECT_FALSE(PowerPointManager(noQueue).Print(L"x.ppt"));
    // The explicit length 7 keeps the NUL inside the string; built from the literal alone, the
    // path would end after "a".
    EXPECT_FALSE(word.Print(std::wstring(L"a\0b.doc", 7)));
    EXPECT_FALSE(word.Print(L""));
}

// Four threads fail 20 times each on one proxy while reading the error text and writing it back.
// As every write carries the same message, any interleaving has to leave exactly that text; a
// mixed or doubled one would show a missing lock.
TEST_F(CreatorProxyTest, ConcurrentFailuresKeepOneErrorText)
{
    CreatorConfig none = config_;
    none.socketPath.clear();
    CreatorProxy proxy(none);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&proxy] {
            Creator::CreatorSettings settings;
            for (int n = 0; n < 20; ++n) {
                proxy.Create(
                    settings, [] { return true; }, true, true);
                proxy.SetErrorText(proxy.GetErrorText());
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(proxy.GetErrorText(), L"Class not registered\r\n");
}

} // namespace

namespace {

// Threads racing for the first call must all get the same object. Each writes its own slot of a
// vector sized beforehand, so the test needs no lock, and the slots are read after the joins.
TEST(CreatorProxyInstance, OneInstancePerProcess)
{
    std::vector<CreatorServiceLib::CreatorProxy*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &CreatorServiceLib::CreatorProxy::Instance(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (CreatorServiceLib::CreatorProxy* proxy : seen) {
        EXPECT_EQ(proxy, seen[0]);
    }
}

} // namespace
