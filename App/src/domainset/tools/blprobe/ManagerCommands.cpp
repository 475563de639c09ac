/*
 * Turns parsed command words into calls on the "DocManager" service and prints what comes back as
 * tab-separated lines, with the status last. RunManagerCommand parses the words once into
 * ManagerOptions and hands them to one verb function, which gets the manager from Manager and ends
 * in Finish. RunOpen and RunRecent subscribe to the task executer before they open a file, because
 * task callbacks, which share a mutex with the waiting thread, count their waits down.
 * ShareTaskExecuter has to run before them, so that the executer queried here is the one that runs
 * the manager's tasks.
 */
#include "ManagerCommands.h"

#include <bl/RecentDocumentList.h>
#include <bl/details/DocManager.h>
#include <bl/details/DocManagerNotification.h>
#include <bl/details/Document.h>
#include <bldocument/DocumentFactories.h>
#include <task/details/ExecuteNotificationController.h>
#include <task/details/Task.h>
#include <task/details/TaskExecuter.h>

#include <docgraph-proxy/Page.h>
#include <notification-service/DirectResponder.h>
#include <notification-service/Signaler.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/Options.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace blprobe {
namespace {

using SODetails::BasicServiceObjectPtr;

// One set serves the four verb functions, and each reads only the fields it needs. Without a value
// in capacity or pageSize no setter is called, so the setting in force stays.
struct ManagerOptions {
    std::vector<std::string> positional;
    bool async = false;
    std::optional<std::string> password;
    std::optional<int32_t> flags;
    bool twice = false;
    // Number of CloseDocument calls made for each opened document, not a number of documents:
    // --close 2 with three documents makes six calls, and 0 makes none.
    int close = 0;
    bool numbered = false;
    bool withPage = false;
    std::optional<int32_t> pageSize;
    std::vector<std::string> factories;
    std::optional<uint32_t> capacity;
    std::optional<std::string> thumbs;
};

// Numbers go through std::stoi and std::stoul, which throw std::invalid_argument or
// std::out_of_range on text they cannot read. Nothing is caught here, because WithServices in
// blprobe.cpp turns both into usage errors.
ManagerOptions ParseManager(const zura::Invocation& invocation)
{
    ManagerOptions options;
    options.positional = invocation.arguments;
    options.async = invocation.Has("async");
    options.twice = invocation.Has("twice");
    options.numbered = invocation.Has("numbered");
    // Password requests are answered only with --password (--no-answer says so).
    options.withPage = invocation.Has("with-page");
    options.password = invocation.Password();
    if (const std::optional<std::string> flags = invocation.Value("flags")) {
        // Read in base 16 with or without a leading 0x, so 1F and 0x1F both give 31.
        options.flags = static_cast<int32_t>(std::stoul(*flags, nullptr, 16));
    }
    if (const std::optional<std::string> close = invocation.Value("close")) {
        options.close = std::stoi(*close);
    }
    if (const std::optional<std::string> size = invocation.Value("page-size")) {
        options.pageSize = std::stoi(*size);
    }
    if (const std::optional<std::string> capacity = invocation.Value("capacity")) {
        options.capacity = static_cast<uint32_t>(std::stoul(*capacity));
    }
    options.thumbs = invocation.Value("thumbs");
    options.factories = invocation.All("factory");
    return options;
}

// A null string becomes an empty one, so a missing title or path still leaves its column in the
// printed line.
std::string Utf8(const char16_t* text)
{
    return text != nullptr ? Charsetkit::Utf16ToUtf8(text) : std::string();
}

// Relative names are taken from the working directory and then cleaned as text only, without a
// look at the disk: ../a.pdf in /work/in becomes /work/a.pdf. Symbolic links are not resolved.
std::u16string AbsolutePath(const std::string& file)
{
    return Charsetkit::Utf8ToUtf16(std::filesystem::absolute(file).lexically_normal().string());
}

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

std::string Hex(int32_t value)
{
    // Sixteen bytes are enough: 0x, at most eight digits and the terminator make eleven. The cast
    // to unsigned prints a negative value by its bits, so -1 gives 0xFFFFFFFF.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Lines come from the caller's thread and from the workers that run the
// tasks; each is written whole.
class Output {
public:
    void Line(const std::string& line)
    {
        // The lock covers the write and the flush, so lines from two threads cannot mix, and a
        // reader on a pipe sees each line as soon as it is written.
        std::lock_guard guard(mutex_);
        std::cout << line << '\n';
        std::cout.flush();
    }

private:
    std::mutex mutex_;
};

// Gets the manager or throws, so callers use the result without a null check. Converter factories
// are registered before it is returned, and so before the caller opens or creates a document with
// it.
BasicServiceObjectPtr Manager(const std::vector<std::string>& factories)
{
    BasicServiceObjectPtr manager = SP::QueryServiceObject(BLDocManagerApi::kServiceName);
    if (!manager) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"No DocManager", "blprobe", __FILE__, __LINE__);
    }
    for (const std::string& name : factories) {
        BasicServiceObjectPtr factory = SP::QueryServiceObject(name.c_str());
        BLDocManagerApi::RegisterScribwellFactory(manager.get(), factory.get());
    }
    return manager;
}

// The documents seen, by the id they were handed out with, each object once.
class Documents {
public:
    void Add(int32_t id, ServiceObject* document)
    {
        if (document == nullptr) {
            return;
        }
        std::lock_guard guard(mutex_);
        // The search goes by object address, not by id, because the same document can be reported
        // under its request's id by one route and under another id by the next.
        for (const auto& [known, held] : documents_) {
            if (held.get() == document) {
                return;
            }
        }
        // emplace does not replace an entry: if the id is already taken by another object, the
        // first one stays.
        documents_.emplace(id, BasicServiceObjectPtr::Share(document));
    }
    std::map<int32_t, BasicServiceObjectPtr> Take()
    {
        std::lock_guard guard(mutex_);
        return std::move(documents_);
    }

private:
    std::mutex mutex_;
    std::map<int32_t, BasicServiceObjectPtr> documents_;
};

// Builds NAME, ID, PATH, HASDOCUMENT, ERROR and FLAGS, parted by tabs. The error is fetched only
// when the notification says it has one; otherwise its column is empty and two tabs stand side by
// side.
std::string EventLine(const char* name, ServiceObject* notification)
{
    int32_t id = 0;
    const char16_t* path = nullptr;
    uint8_t hasDocument = 0;
    uint8_t hasError = 0;
    int32_t flags = 0;
    BLDocManagerNotificationApi::GetDocumentID(notification, &id);
    BLDocManagerNotificationApi::GetDocumentPath(notification, &path);
    BLDocManagerNotificationApi::HaveDocument(notification, &hasDocument);
    BLDocManagerNotificationApi::HaveError(notification, &hasError);
    BLDocManagerNotificationApi::GetDocumentOpenFlags(notification, &flags);
    std::string error;
    if (hasError != 0) {
        ServiceObjectErrorInfo info{};
        BLDocManagerNotificationApi::GetError(notification, &info);
        error = std::to_string(info.code) + " " + Utf8(info.message);
    }
    return std::string(name) + '\t' + std::to_string(id) + '\t' + Utf8(path) + '\t' + std::to_string(hasDocument) + '\t'
        + error + '\t' + Hex(flags);
}

// An unnamed task, or an atom that cannot be turned back into text, gives an empty string. Callers
// compare the result with kOpenDocument, so such a task is printed but not counted as an open.
std::string TaskName(ServiceObject* task)
{
    int32_t name = -1;
    TaskApi::GetTaskName(task, &name);
    const char* text = nullptr;
    if (name == -1 || SLGetStringFromAtom(name, &text) != 0 || text == nullptr) {
        return {};
    }
    return text;
}

int32_t TaskUserData(ServiceObject* task)
{
    int32_t userData = -1;
    TaskApi::GetTaskUserData(task, &userData);
    return userData;
}

int Finish(Output& out, int32_t status, const std::string& error)
{
    if (!error.empty()) {
        out.Line("error\t" + error);
    }
    out.Line("status\t" + std::to_string(status));
    return status == 0 ? 0 : 1;
}

// A document can arrive by three routes: the out parameter of OpenDocumentEx, the result of an
// ended task, and the Open event. All three feed `documents`, which drops the repeats, so the
// later steps see each object once whether the open was synchronous or not.
int RunOpen(const ManagerOptions& options)
{
    if (options.positional.empty()) {
        throw std::invalid_argument("open FILE... needs a FILE");
    }
    Output out;
    Documents documents;
    std::mutex pendingMutex;
    std::condition_variable pendingDone;
    // Asynchronous opens that were asked for and have not ended. It is changed only under
    // pendingMutex, since the callbacks that lower it can run on worker threads.
    int pending = 0;
    int asked = 0;

    BasicServiceObjectPtr manager = Manager(options.factories);
    BasicServiceObjectPtr executer = SP::QueryServiceObject(TaskExecuterApi::kServiceName);
    BasicServiceObjectPtr notification;
    TaskExecuterApi::GetExecuteNotification(executer.get(), notification.Receive());
    const auto finished = [&] {
        std::lock_guard guard(pendingMutex);
        --pending;
        pendingDone.notify_all();
    };
    SOEvent::SubscriptionSet tasks;
    SOEvent::AddTo(tasks,
        ExecuteNotification::EventSubscription_OnTaskBegin::Subscribe(notification.get(),
            [&](ServiceObject* task, ServiceObject*, int32_t) {
                out.Line("task\tbegin\t" + TaskName(task) + '\t' + std::to_string(TaskUserData(task)));
            }));
    SOEvent::AddTo(tasks,
        ExecuteNotification::EventSubscription_OnTaskEnd::Subscribe(notification.get(),
            [&](ServiceObject* task, int32_t) {
                out.Line("task\tend\t" + TaskName(task) + '\t' + std::to_string(TaskUserData(task)));
                ServiceObject* document = nullptr;
                // The entry is called directly so that a task without a result is told apart by
                // its status and simply adds no document.
                if (SODetails::EntryAt<TaskApi::GetResultFn>(task, TaskApi::kGetResult)(task, &document) == SO_OK) {
                    documents.Add(TaskUserData(task), document);
                }
                // The document is added before the open is counted as finished. The other way
                // round, the main thread could wake and take the collected documents before this
                // one was among them.
                if (TaskName(task) == BLDocManagerTasks::kOpenDocument) {
                    finished();
                }
            }));
    SOEvent::AddTo(tasks,
        ExecuteNotification::EventSubscription_OnTaskFail::Subscribe(notification.get(),
            [&](ServiceObject* task, int32_t, int32_t code, const char16_t*) {
                out.Line("task\tfail\t" + TaskName(task) + '\t' + std::to_string(TaskUserData(task)) + '\t'
                    + std::to_string(code));
                if (TaskName(task) == BLDocManagerTasks::kOpenDocument) {
                    finished();
                }
            }));

    const auto watch = [&](const char* event, const char* shortName) {
        // shortName is captured by copy because it is a parameter of `watch` and is gone once
        // `watch` returns, while the responder lives on. The names captured by reference belong to
        // RunOpen and outlive the responders.
        return std::make_unique<ns::DirectResponder>(AtomOf(event),
            [&, shortName](BasicServiceObjectPtr payload, void*, uint8_t*) {
                out.Line(EventLine(shortName, payload.get()));
                uint8_t hasDocument = 0;
                BLDocManagerNotificationApi::HaveDocument(payload.get(), &hasDocument);
                if (hasDocument != 0 && std::string(shortName) == "Open") {
                    BasicServiceObjectPtr document;
                    int32_t id = 0;
                    BLDocManagerNotificationApi::GetDocument(payload.get(), document.Receive());
                    BLDocManagerNotificationApi::GetDocumentID(payload.get(), &id);
                    documents.Add(id, document.get());
                }
            });
    };
    std::vector<std::unique_ptr<ns::DirectResponder>> responders;
    responders.push_back(watch(BLDocumentEvents::kPrepareToOpen, "Prepare_To_Open"));
    responders.push_back(watch(BLDocumentEvents::kOpen, "Open"));
    responders.push_back(watch(BLDocumentEvents::kClose, "Close"));
    responders.push_back(std::make_unique<ns::DirectResponder>(AtomOf(BLDocumentEvents::kShowPasswordDialog),
        [&](BasicServiceObjectPtr request, void*, uint8_t*) {
            // pendingMutex also guards `asked`. Without --password the request is counted and left
            // unanswered, which shows in the asked line at the end.
            std::lock_guard guard(pendingMutex);
            ++asked;
            if (options.password) {
                const std::u16string text = Charsetkit::Utf8ToUtf16(*options.password);
                BLDocumentPasswordApi::SetPassword(request.get(), text.c_str());
            }
        }));

    // --flags replaces the whole default set, so --async has no effect beside it. The code below
    // therefore tests the kOpenAsync bit of `flags` and not options.async, and also waits when the
    // bit came from --flags.
    const int32_t flags = options.flags.value_or(BLDocManagerApi::kOpenSendEvents | BLDocManagerApi::kOpenRegister
        | (options.async ? BLDocManagerApi::kOpenAsync : 0));
    int32_t status = 0;
    std::string error;
    for (const std::string& file : options.positional) {
        // With --twice the files a and b are opened in the order a, a, b, b. The first failure
        // ends the opening altogether, because `status` is tested before each round and is not
        // reset for the next file.
        for (int round = 0; round < (options.twice ? 2 : 1) && status == 0; ++round) {
            const std::u16string path = AbsolutePath(file);
            BasicServiceObjectPtr document;
            int32_t id = 0;
            const BLDocManagerApi::OpenDocumentExParams params{
                path.c_str(), u"", flags, nullptr, nullptr, document.Receive(), &id};
            // The count goes up before the request is made, since the task may end before
            // OpenDocumentEx returns. The lock is released first, as `finished` takes the same
            // mutex.
            if ((flags & BLDocManagerApi::kOpenAsync) != 0) {
                std::lock_guard guard(pendingMutex);
                ++pending;
            }
            try {
                BLDocManagerApi::OpenDocumentEx(manager.get(), &params);
                // Add ignores a null document, so an asynchronous open that has filled in nothing
                // yet is harmless here; its document comes from the task or the Open event.
                documents.Add(id, document.get());
            } catch (const ServiceObjectException& failure) {
                status = failure.Code();
                error = Charsetkit::Utf16ToUtf8(failure.Message());
                // An open that threw is taken off the count again, or the wait below would last
                // its full five minutes for a task that was not started.
                if ((flags & BLDocManagerApi::kOpenAsync) != 0) {
                    finished();
                }
            }
        }
    }
    {
        std::unique_lock lock(pendingMutex);
        // The test is for zero or less, because an open task that ends without having been counted
        // above takes `pending` below zero. With nothing pending the wait returns at once. A
        // timeout gives status 4 unless an earlier failure has set one.
        if (!pendingDone.wait_for(lock, std::chrono::minutes(5), [&] { return pending <= 0; })) {
            status = status == 0 ? 4 : status;
            error = "the open tasks did not end";
        }
    }
    // Each document under the id it holds (the first request that opened
    // it): doc ID PAGES TITLE PATH TEMPORARY.
    std::map<int32_t, BasicServiceObjectPtr> opened;
    for (auto& [seen, document] : documents.Take()) {
        // std::move is only a cast here and the pointer is emptied inside emplace, so reading the
        // id from `document` in the same call is sound. The map also sorts the printed lines by
        // id.
        opened.emplace(static_cast<int32_t>(domainset::BLDocumentObject::ImplOf(document.get()).DocumentId()),
            std::move(document));
    }
    for (const auto& [id, document] : opened) {
        uint32_t pages = 0;
        const char16_t* title = nullptr;
        BLDocumentApi::GetNumPages(document.get(), &pages);
        const char16_t* path = nullptr;
        BLDocumentApi::GetTitle(document.get(), &title);
        BLDocumentApi::GetFilePath(document.get(), &path);
        PDBool temporary = 0;
        BLDocumentApi::IsTempFile(document.get(), &temporary);
        out.Line("doc\t" + std::to_string(id) + '\t' + std::to_string(pages) + '\t' + Utf8(title) + '\t' + Utf8(path)
            + '\t' + std::to_string(temporary));
    }
    for (const auto& [id, document] : opened) {
        for (int i = 0; i < options.close; ++i) {
            // `opened` still holds a reference during these calls, so the pointer stays valid from
            // one round to the next.
            BLDocManagerApi::CloseDocument(manager.get(), 0, document.get());
        }
    }
    // The documents are let go while the subscriptions still stand, so an event raised by their
    // release is still printed. The callbacks go next, as they refer to locals of this function.
    opened.clear();
    tasks.clear();
    responders.clear();
    out.Line("asked\t" + std::to_string(asked));
    return Finish(out, status, error);
}

int RunNew(const ManagerOptions& options)
{
    if (options.positional.size() != 1) {
        throw std::invalid_argument("new OUT [--numbered] [--page-size ID] [--with-page]");
    }
    Output out;
    // The setting is changed before the document is made, so that it is already in force when the
    // manager creates it.
    if (options.pageSize) {
        TypedValue::Set(__TypeSettingOptions::Instance().Layout.PageSize, *options.pageSize);
    }
    BasicServiceObjectPtr manager = Manager(options.factories);
    BasicServiceObjectPtr document;
    if (options.numbered) {
        BLDocManagerApi::NewDocument(manager.get(), document.Receive());
    } else {
        BLDocManagerApi::CreateDocument(manager.get(), document.Receive());
    }
    uint32_t pages = 0;
    BLDocumentApi::GetNumPages(document.get(), &pages);
    // The page is added only if the new document has none. Its 612 by 792 points are 8.5 by 11
    // inches at 72 points to the inch.
    if (options.withPage && pages == 0) {
        // One Letter page, so that readers that refuse a document without
        // pages can read the file.
        const SLRectF letter{0, 792, 612, 0};
        ZURA::Page page;
        SODetails::CallEntry<BLDocumentApi::CreatePageFn>(document.get(), BLDocumentApi::kCreatePage, -1, &letter,
            page.Receive());
    }
    const char16_t* title = nullptr;
    BLDocumentApi::GetTitle(document.get(), &title);
    out.Line("title\t" + Utf8(title));
    PDBool modified = 0;
    BLDocumentApi::IsModified(document.get(), &modified);
    out.Line("modified\t" + std::to_string(modified));
    const std::u16string path = AbsolutePath(options.positional[0]);
    // The record carries its own size first and then plain pointers. `path` must stay alive until
    // the save returns, which is why it is a named local and not a temporary.
    const _PDDocSaveParamsRec params{
        static_cast<int32_t>(sizeof(_PDDocSaveParamsRec)), 0u, nullptr, path.c_str(), nullptr, nullptr, nullptr};
    // The entry returns its status instead of raising it, so a failed save still reaches
    // CloseDocument and ends as a status line.
    const int32_t status =
        SODetails::EntryAt<BLDocumentApi::SaveFn>(document.get(), BLDocumentApi::kSave)(document.get(), &params);
    BLDocManagerApi::CloseDocument(manager.get(), 0, document.get());
    return Finish(out, status, {});
}

int RunFilters(const std::string& command, const ManagerOptions& options)
{
    if (options.positional.size() != 1) {
        throw std::invalid_argument(command + " FLAGS");
    }
    Output out;
    // Base 0 lets the prefix choose the base: 16, 0x10 and 020 all mean sixteen.
    const uint32_t flags = static_cast<uint32_t>(std::stoul(options.positional[0], nullptr, 0));
    BasicServiceObjectPtr manager = Manager(options.factories);
    const auto entry = SODetails::EntryAt<BLDocManagerApi::FiltersFn>(manager.get(),
        command == "filters" ? BLDocManagerApi::kGetOpenFilters : BLDocManagerApi::kGetOpenFormats);
    uint32_t length = 0;
    // The first call passes no buffer and only learns the length; the second fills a string of
    // that length. Two codes let the second call go ahead, SO_OK and SO_SUCCESS_9; with another
    // code the first status is the one reported.
    int32_t status = entry(manager.get(), flags, nullptr, 0, &length);
    std::u16string text(length, u'\0');
    if (status == SO_OK || status == SO_SUCCESS_9) {
        status = entry(manager.get(), flags, text.data(), length, &length);
    }
    out.Line(Charsetkit::Utf16ToUtf8(text));
    return Finish(out, status, {});
}

// Opens each file as a task with the recent-documents list in place, waits
// until every task (the opens and the thumbnails they start) has ended, and
// prints the list: INDEX PATH FILESIZE TITLE AUTHOR TW TH OWNER.
int RunRecent(const ManagerOptions& options)
{
    if (options.positional.empty()) {
        throw std::invalid_argument("recent FILE... needs a FILE");
    }
    Output out;
    BasicServiceObjectPtr manager = Manager(options.factories);
    // The list is set up before it is asked for, and its capacity is set before the first open can
    // add an entry.
    BLDocManagerApi::InitRecentDocumentList(manager.get());
    BasicServiceObjectPtr list;
    BLDocManagerApi::GetRecentDocumentList(manager.get(), list.Receive());
    if (options.capacity) {
        BLRecentDocumentListApi::SetCapacity(list.get(), *options.capacity);
    }

    BasicServiceObjectPtr executer = SP::QueryServiceObject(TaskExecuterApi::kServiceName);
    BasicServiceObjectPtr notification;
    TaskExecuterApi::GetExecuteNotification(executer.get(), notification.Receive());
    std::mutex mutex;
    std::condition_variable changed;
    int opensLeft = static_cast<int>(options.positional.size());
    // Ends and failures both come here, as either one finishes an open. Other tasks, such as
    // thumbnails, wake the waiter too but leave the count alone.
    const auto ended = [&](ServiceObject* task) {
        std::lock_guard guard(mutex);
        if (TaskName(task) == BLDocManagerTasks::kOpenDocument) {
            --opensLeft;
        }
        changed.notify_all();
    };
    SOEvent::SubscriptionSet tasks;
    SOEvent::AddTo(tasks,
        ExecuteNotification::EventSubscription_OnTaskEnd::Subscribe(notification.get(),
            [&](ServiceObject* task, int32_t) { ended(task); }));
    SOEvent::AddTo(tasks,
        ExecuteNotification::EventSubscription_OnTaskFail::Subscribe(notification.get(),
            [&](ServiceObject* task, int32_t, int32_t, const char16_t*) { ended(task); }));

    int32_t status = 0;
    std::string error;
    const int total = static_cast<int>(options.positional.size());
    for (int index = 0; index < total; ++index) {
        const std::u16string path = AbsolutePath(options.positional[static_cast<size_t>(index)]);
        int32_t id = 0;
        const BLDocManagerApi::OpenDocumentExParams params{path.c_str(), u"",
            BLDocManagerApi::kOpenSendEvents | BLDocManagerApi::kOpenRegister | BLDocManagerApi::kOpenAsync, nullptr,
            nullptr, nullptr, &id};
        try {
            BLDocManagerApi::OpenDocumentEx(manager.get(), &params);
        } catch (const ServiceObjectException& failure) {
            status = failure.Code();
            error = Charsetkit::Utf16ToUtf8(failure.Message());
            std::lock_guard guard(mutex);
            // No task will end for a request that threw, so the count is lowered here. The guard
            // is released at the end of this block, before the wait below locks the same mutex.
            --opensLeft;
        }
        // One at a time, so that the list's order is the order given.
        std::unique_lock lock(mutex);
        // With three files, `total` is 3: after the first the wait is for opensLeft to reach 2,
        // then 1, then 0.
        changed.wait_for(lock, std::chrono::minutes(5), [&] { return opensLeft <= total - 1 - index; });
    }
    // Each thumbnail task was handed to the executer by its open's Open
    // event, before the open ended, and may not have begun yet: the list is
    // read once the executer has run every queued task (a thumbnail task
    // runs to its end even when asked to cancel).
    StopTaskExecuter();
    tasks.clear();

    uint32_t count = 0;
    BLRecentDocumentListApi::GetCount(list.get(), &count);
    for (uint32_t i = 0; i < count; ++i) {
        BLRecentDocumentListApi::BLRecentDocumentItem item{};
        BLRecentDocumentListApi::GetItem(list.get(), i, &item);
        // Each text comes with a length and is read by it, so no terminator is needed; a null
        // pointer gives an empty column.
        const auto text = [](const char16_t* value, uint32_t length) {
            return value != nullptr ? Charsetkit::Utf16ToUtf8(std::u16string_view(value, length)) : std::string();
        };
        out.Line(std::to_string(i) + '\t' + text(item.path, item.pathLength) + '\t' + std::to_string(item.fileSize)
            + '\t' + text(item.title, item.titleLength) + '\t' + text(item.author, item.authorLength) + '\t'
            + std::to_string(item.thumbnailWidth) + '\t' + std::to_string(item.thumbnailHeight) + '\t'
            + text(item.owner, item.ownerLength));
        // Files are named by list position, 0.png for the first entry, and an entry without a
        // thumbnail writes none. The folder must exist already, since std::ofstream does not
        // create it.
        if (options.thumbs && item.thumbnail != nullptr) {
            std::ofstream png(std::filesystem::path(*options.thumbs) / (std::to_string(i) + ".png"), std::ios::binary);
            png.write(reinterpret_cast<const char*>(item.thumbnail), item.thumbnailSize);
        }
    }
    return Finish(out, status, error);
}

} // namespace

void SetLocaleFromEnvironment()
{
    bool named = false;
    // A variable that is set but empty counts as not set.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        named = named || (value != nullptr && *value != '\0');
    }
    // The facet reference taken below is valid only while some locale holds the facet. A static
    // object keeps one for the rest of the process.
    static std::locale environment = std::locale::classic();
    try {
        // std::locale throws std::runtime_error for a name that is not installed. If C.UTF-8 is
        // missing as well, the second attempt throws out of this function.
        environment = named ? std::locale("") : std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
        std::cerr << "blprobe: the environment's locale is not installed; C.UTF-8 is used\n";
        environment = std::locale("C.UTF-8");
    }
    // Only the C++ locale's character classes: a locale without a name
    // leaves the C library's own locale (and every conversion that follows
    // it) as it was.
    auto& ctype = const_cast<std::ctype<wchar_t>&>(std::use_facet<std::ctype<wchar_t>>(environment));
    std::locale::global(std::locale(std::locale::classic(), &ctype));
}

void ShareTaskExecuter()
{
    ServiceProviderRegService(TaskExecuterApi::kServiceName, TaskExecuterApi::kServiceName, "jobrunner.dll", "single",
        0);
    // The log on stderr instead of the product's log file, for checks that
    // read what was logged.
    if (std::getenv("BLPROBE_CONSOLE_LOG") != nullptr) {
        ServiceProviderRegService("Logger", "ConsoleLogger", "logger.dll", "single", 0);
    }
}

// The event is sent only if its atom resolves and there is a signaler. RunRecent calls this in
// mid-run and StopServices calls it again at the end, so it has to bear being called twice.
void StopTaskExecuter()
{
    int32_t atom = -1;
    if (SLGetAtomFromString("UIAppIsCleaningUp", &atom) == 0 && ns::GlobalSignaler().EnsureSignaler()) {
        NSEvent event{atom, nullptr, nullptr};
        ns::GlobalSignaler().Notify(&event);
    }
}

// kOpenAsync is left out of the flags, so the document is expected on return and no waiting is
// needed. A missing one becomes SO_NOT_FOUND, so callers do not get an empty pointer.
BasicServiceObjectPtr OpenThroughManager(const std::string& file)
{
    BasicServiceObjectPtr manager = Manager({});
    const std::u16string path = AbsolutePath(file);
    BasicServiceObjectPtr document;
    int32_t id = 0;
    const BLDocManagerApi::OpenDocumentExParams params{path.c_str(), u"",
        BLDocManagerApi::kOpenSendEvents | BLDocManagerApi::kOpenRegister, nullptr, nullptr, document.Receive(), &id};
    BLDocManagerApi::OpenDocumentEx(manager.get(), &params);
    if (!document) {
        throw ServiceObjectException(SO_NOT_FOUND, u"The file gave no document", "blprobe", __FILE__, __LINE__);
    }
    return document;
}

int RunManagerCommand(const std::string& command, const zura::Invocation& invocation)
{
    const ManagerOptions options = ParseManager(invocation);
    if (command == "open") {
        return RunOpen(options);
    }
    if (command == "new") {
        return RunNew(options);
    }
    if (command == "recent") {
        return RunRecent(options);
    }
    // Whatever is not open, new or recent lands here. RunFilters in turn treats a word other than
    // "filters" as formats, so a new verb needs its own test above.
    return RunFilters(command, options);
}

} // namespace blprobe
