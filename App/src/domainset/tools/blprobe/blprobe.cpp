// zura debug document (its old name blprobe is a link to zura): drives the
// document models as the user interface would. It loads
// the modules through the service provider, reaches documents only through
// "DocManager" (ManagerCommands.cpp), answers the password requests
// ("ShowPasswordDialog_Event") with --password, or not at all, and prints
// what the document reports as KEY<TAB>VALUE lines, its events as
// event<TAB>NAME<TAB>ARGS in the order they are raised, and the status of
// the operation last. Exit 0 only when that status is 0; 2 on a usage error.
#include "DocumentQueries.h"

#include <bl/details/DocManagerNotification.h>
#include <bl/details/Document.h>
#include <bldocument/DocumentFactories.h>

#include "ManagerCommands.h"

#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyTables.h>
#include <notification-service/DirectResponder.h>
#include <notification-service/Signaler.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>

#include <support-proxy/GraphicsCalls.h>

#include <atom/atom.h>
#include <png.h>
#include <hubloader/hubloader.h>

#include <cli/DebugGroup.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using zura::UsageError;

using SODetails::BasicServiceObjectPtr;

struct Options {
    std::vector<std::string> positional;
    std::optional<std::string> password;
    bool saveAs = false;
    bool copy = false;
    std::string image;
    float dpi = 72;
    // Counted from 1 as the user types it; Place takes 1 off for the document's own index.
    int32_t page = 1;
};

Options FromInvocation(const zura::Invocation& invocation)
{
    Options options;
    options.positional = invocation.arguments;
    options.password = invocation.Password();
    options.saveAs = invocation.Has("as");
    options.copy = invocation.Has("copy");
    options.image = invocation.ValueOr("image", "");
    if (const std::optional<std::string> page = invocation.Value("page")) {
        options.page = std::stoi(*page);
    }
    if (const std::optional<std::string> dpi = invocation.Value("dpi")) {
        options.dpi = std::stof(*dpi);
    }
    return options;
}

// A null string becomes an empty one, so a key is still printed when the document has no title or
// path.
std::string Utf8(const char16_t* text)
{
    return text != nullptr ? Charsetkit::Utf16ToUtf8(text) : std::string();
}

// A variable that is unset or empty gives the fallback, so an empty setting cannot turn into an
// empty folder.
std::string Folder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

void Print(const std::string& key, const std::string& value)
{
    std::cout << key << '\t' << value << '\n';
}

void Event(const std::string& name, const std::string& args)
{
    std::cout << "event\t" << name << '\t' << args << '\n';
}

// The provider over the build's modules, and the document model started.
void StartServices()
{
    // The quoted name is the environment variable and the bare one a build-time macro, so the
    // environment wins over the folder built in. The root is set first because the steps below
    // load modules from it.
    const std::u16string modules = Charsetkit::Utf8ToUtf16(Folder("ZURA_MODULES_DIR", ZURA_MODULES_DIR));
    ServiceProviderSetModulesRootDirectory(modules.c_str(), 0, 0, 0);
    blprobe::SetLocaleFromEnvironment();
    blprobe::ShareTaskExecuter();
    // Bound before PDInit, the first call below that goes through a ZP_ macro.
    ZURA::ProxyTables::Bind();
    const std::string temporary = (std::filesystem::temp_directory_path() / "blprobe").string();
    // Does nothing if the folder is left from an earlier run, so runs share one folder under the
    // system's temporary directory.
    std::filesystem::create_directories(temporary);
    const std::u16string resources = Charsetkit::Utf8ToUtf16(Folder("ZURA_RESOURCE_ROOT", ZURA_RESOURCES_DIR));
    const std::u16string folder = Charsetkit::Utf8ToUtf16(temporary);
    // The record holds bare pointers into `resources` and `folder`, which are therefore named
    // locals that live until PDInit has returned. The same folder serves for both of the last two
    // members.
    const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), folder.c_str(), folder.c_str()};
    const int32_t result = ZP_DOCGRAPH(PDInit)(&data);
    if (result != PD_OK) {
        throw ServiceObjectException(result, u"PDInit failed", "blprobe", __FILE__, __LINE__);
    }
}

// The end of a run: the task executer is stopped first, so that whatever a
// finished task still holds (an opened document) is released while every
// module is still loaded, and no worker thread outlives the run.
void StopServices()
{
    blprobe::StopTaskExecuter();
    // Released last, because StopTaskExecuter sends its event through this signaler.
    ns::GlobalSignaler().Release();
}

// Plays the user interface's part of the events.
class Interface {
public:
    // Both responders listen from construction until the object is destroyed. One of them holds
    // `this`, so an Interface must stay where it was built; Run keeps it as a local.
    explicit Interface(const Options& options)
        : password_(options.password),
          passwordRequests_(AtomOf(BLDocumentEvents::kShowPasswordDialog),
              [this](BasicServiceObjectPtr request, void*, uint8_t*) { Answer(request.get()); }),
          saves_(AtomOf(BLDocumentEvents::kSave), [](BasicServiceObjectPtr notification, void*, uint8_t*) {
              const char16_t* path = nullptr;
              BLDocManagerNotificationApi::GetDocumentPath(notification.get(), &path);
              Event(BLDocumentEvents::kSave, Utf8(path));
          })
    {
    }

    int Asked() const { return asked_; }

    // The document's own events, printed as they come.
    void Watch(ServiceObject* document)
    {
        using namespace BLDocumentApi::Subscriptions;
        // Subscriptions gather in events_ and last until Unwatch. The handlers only print and
        // capture nothing, so they do not depend on this object.
        SOEvent::AddTo(events_,
            OnSaved::Subscribe(document, [](const char16_t* path) { Event("OnSaved", Utf8(path)); }));
        SOEvent::AddTo(events_, OnModifiedChanged::Subscribe(document, [](int32_t modified) {
            Event("OnModifiedChanged", std::to_string(modified));
        }));
        SOEvent::AddTo(events_,
            OnPagesChanged::Subscribe(document, [](int32_t operation, const uint32_t*, uint32_t count) {
                Event("OnPagesChanged", std::to_string(operation) + " " + std::to_string(count));
            }));
        SOEvent::AddTo(events_, OnLockedStateChanged::Subscribe(document, [](uint32_t state) {
            Event("OnLockedStateChanged", std::to_string(state));
        }));
    }
    void Unwatch() { events_.clear(); }

private:
    void Answer(ServiceObject* request)
    {
        // Counted whether or not an answer follows, so the asked line also tells of requests left
        // open for want of a password.
        ++asked_;
        if (password_) {
            const std::u16string text = Charsetkit::Utf8ToUtf16(*password_);
            BLDocumentPasswordApi::SetPassword(request, text.c_str());
        }
    }

    // Members are built in the order they are declared. password_ and asked_ come before the
    // responders, so they are ready when the first request arrives.
    std::optional<std::string> password_;
    int asked_ = 0;
    ns::DirectResponder passwordRequests_;
    ns::DirectResponder saves_;
    SOEvent::SubscriptionSet events_;
};

void PrintState(ServiceObject* document, const Interface& ui)
{
    const char16_t* text = nullptr;
    BLDocumentApi::GetTitle(document, &text);
    Print("title", Utf8(text));
    BLDocumentApi::GetFilePath(document, &text);
    Print("path", Utf8(text));
    uint32_t value = 0;
    BLDocumentApi::GetNumPages(document, &value);
    Print("pages", std::to_string(value));
    PDBool flag = 0;
    BLDocumentApi::IsModified(document, &flag);
    Print("modified", std::to_string(flag));
    BLDocumentApi::IsTempFile(document, &flag);
    Print("temp", std::to_string(flag));
    // `value` and `flag` are used again for one getter after another, so each must be printed
    // before the next call.
    BLDocumentApi::GetLockedState(document, &value);
    Print("locked", std::to_string(value));
    Print("asked", std::to_string(ui.Asked()));
}

// Has the shape of blprobe::OpenFunction, so the search and verify verbs can be handed it and open
// files the same way as Run.
BasicServiceObjectPtr Open(const std::string& file)
{
    return blprobe::OpenThroughManager(file);
}

// --as chooses the entry and --copy chooses the flag, independently: both together call kSaveAs
// with PD_SAVE_COPY. Without saveOptions the record carries a null pointer there. The status is
// returned and not thrown, so Run can still print the document's error and state.
int32_t SaveTo(ServiceObject* document, const std::string& out, const Options& options,
    const _PDDocSaveOptionsRec* saveOptions = nullptr)
{
    const std::u16string path = Charsetkit::Utf8ToUtf16(std::filesystem::absolute(out).lexically_normal().string());
    const _PDDocSaveParamsRec params{static_cast<int32_t>(sizeof(_PDDocSaveParamsRec)),
        options.copy ? static_cast<uint32_t>(PD_SAVE_COPY) : 0u, nullptr, path.c_str(), nullptr, nullptr, saveOptions};
    // Through the entries, so that their status is what a caller sees.
    const auto entry = SODetails::EntryAt<BLDocumentApi::SaveFn>(document,
        options.saveAs ? BLDocumentApi::kSaveAs : BLDocumentApi::kSave);
    return entry(document, &params);
}

// The PNG as a straight-alpha bitmap of the graphics service at `dpi`.
BasicServiceObjectPtr LoadBitmap(const std::string& file, float dpi)
{
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call. A result of 0 means failure, with the reason in image.message.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        throw UsageError(file + ": " + image.message);
    }
    // Set between the two read calls, this makes libpng convert whatever the file holds to four
    // bytes a pixel. PNG_IMAGE_SIZE depends on it, so the buffer comes after: 10 by 5 pixels take
    // 200 bytes.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        throw UsageError(file + ": " + image.message);
    }
    const int32_t width = static_cast<int32_t>(image.width);
    const int32_t height = static_cast<int32_t>(image.height);
    BasicServiceObjectPtr graphics = SP::QueryServiceObject("GraphicsService");
    const graphics::BitmapProps props{width, height, graphics::kFormatArgb32, dpi, dpi};
    BasicServiceObjectPtr bitmap;
    graphics_calls::service::CreateBitmap(graphics.get(), &props, bitmap.Receive());
    graphics::BitmapLock lock{};
    graphics_calls::bitmap::Lock(bitmap.get(), nullptr, graphics::kLockWrite, &lock);
    const size_t row = static_cast<size_t>(width) * 4;
    // Copied row by row because the bitmap's stride may be wider than the pixels. At width 3 a row
    // has 12 bytes; with a stride of 16, row 2 is read from offset 24 and written at offset 32.
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(lock.data + static_cast<size_t>(y) * static_cast<size_t>(lock.stride),
            pixels.data() + static_cast<size_t>(y) * row, row);
    }
    graphics_calls::bitmap::Unlock(bitmap.get());
    return bitmap;
}

// The image element of the bitmap added at the end of the page's content.
int32_t Place(ServiceObject* document, ServiceObject* bitmap, int32_t pageNumber)
{
    PDEElement element = nullptr;
    const auto create = SODetails::EntryAt<BLDocumentApi::CreateImageXObjectElementFn>(document,
        BLDocumentApi::kCreateImageXObjectElement);
    const int32_t created = create(document, bitmap, &element);
    if (created != 0) {
        return created;
    }
    // Wrapped only after the entry has reported success. The wrapper then keeps the element for
    // the rest of the function, the early return below included.
    ZURA::ElementWrapper held(element);
    ZURA::Page page;
    const auto getPage = SODetails::EntryAt<BLDocumentApi::GetPageFn>(document, BLDocumentApi::kGetPage);
    // The entry counts from 0, so --page 1 asks for index 0 and --page 3 for index 2.
    const int32_t got = getPage(document, static_cast<uint32_t>(pageNumber - 1), page.Receive());
    if (got != 0) {
        return got;
    }
    ZURA::ContentWrapper content;
    int32_t result = ZP_WRITE(PDPageGetContent)(page.Get(), content.Receive());
    int32_t count = 0;
    // Each step runs only if the one before gave 0, so `result` keeps the first failure. The count
    // serves as the insertion position: a page with five elements passes 5, which puts the image
    // after them and so on top.
    if (result == 0) {
        result = ZP_READ(PDEContentGetNumElems)(content.Get(), &count);
    }
    if (result == 0) {
        result = ZP_WRITE(PDEContentAddElem)(content.Get(), count, held.Get());
    }
    return result;
}

// Asks the object for its own last error, so it must be called on the one that failed, before it
// is released. If it has nothing to tell, the text is empty.
std::string LastErrorText(ServiceObject* object)
{
    ServiceObjectErrorInfo info{};
    if (object->GetLastError(object, &info, nullptr) != 0) {
        return {};
    }
    return Utf8(info.message);
}

// The printed status keeps the exact code, while the exit code is only 0 or 1.
int Finish(int32_t status)
{
    Print("status", std::to_string(status));
    std::cout.flush();
    return status == 0 ? 0 : 1;
}

int Run(const std::string& command, const Options& options)
{
    const auto& args = options.positional;
    // Built before the file is opened, since a password request is raised during the open and
    // needs a listener by then.
    Interface ui(options);
    BasicServiceObjectPtr document;
    try {
        if (args.empty()) {
            throw UsageError(command + " needs a FILE");
        }
        document = Open(args[0]);
    } catch (const ServiceObjectException& error) {
        // `asked` tells a file that failed without a password request from one whose request went
        // unanswered or was answered in vain.
        Print("asked", std::to_string(ui.Asked()));
        Print("error", Charsetkit::Utf16ToUtf8(error.Message()));
        return Finish(error.Code());
    }

    int32_t status = 0;
    if (command == "save") {
        if (args.size() != 2) {
            throw UsageError("save FILE OUT [--as] [--copy] [--password P]");
        }
        // Watching starts after the open, so only the save's own events are printed. `place` does
        // not watch, though the save event that Interface listens for is printed there too.
        ui.Watch(document.get());
        status = SaveTo(document.get(), args[1], options);
    } else if (command == "place") {
        if (args.size() != 2 || options.image.empty()) {
            throw UsageError("place FILE OUT --image PNG --dpi D --page N");
        }
        BasicServiceObjectPtr bitmap = LoadBitmap(options.image, options.dpi);
        status = Place(document.get(), bitmap.get(), options.page);
        // OUT is written only if the image was placed; otherwise the status of Place is what the
        // run reports.
        if (status == 0) {
            // New images are written with Flate, so that their pixels
            // read back as they were placed.
            constexpr int32_t kFlate = 3;
            _PDDocSaveOptionsRec lossless{};
            lossless.imagesEnabled = 1;
            lossless.colorImages[3] = kFlate;
            lossless.grayscaleImages[3] = kFlate;
            status = SaveTo(document.get(), args[1], options, &lossless);
        }
    } else if (command == "permissions") {
        // Seven types by twelve operations give 84 lines when all goes well. Both loops test
        // `status`, so the first failure ends them; its line is still printed, since the test
        // comes only before the next round.
        for (uint32_t type = 1; type <= 7 && status == 0; ++type) {
            for (uint32_t operation = 1; operation <= 12 && status == 0; ++operation) {
                PDBool allowed = 0;
                const auto entry = SODetails::EntryAt<BLDocumentApi::RequestPermissionsFn>(document.get(),
                    BLDocumentApi::kRequestPermissions);
                status = entry(document.get(), type, operation, &allowed);
                // The cast prints the answer as a number even if PDBool is a character type.
                std::cout << type << ' ' << operation << ' ' << int(allowed) << '\n';
            }
        }
    } else {
        throw UsageError("unknown command " + command);
    }
    if (status != 0) {
        // Read here because the document is released further down.
        Print("error", LastErrorText(document.get()));
    }
    if (command == "save") {
        // Printed after a failed save as well, so the title, path and modified flag show what the
        // attempt left behind.
        PrintState(document.get(), ui);
    }
    // The watchers go before the document, so its release prints none of the watched events. The
    // document itself goes before the status line and before StopServices.
    ui.Unwatch();
    document.Reset();
    return Finish(status);
}

// Runs a verb between the services' start and stop, with the driver's
// exit codes: numbers that do not read are a usage error, a service
// object's failure exit 1 with its message.
template <class Body>
int WithServices(Body&& body)
{
    try {
        StartServices();
        // The exit code is kept in a local so that the services stop only after the body has
        // returned, when its own document references are gone.
        const int exit = body();
        StopServices();
        return exit;
    } catch (const std::invalid_argument& error) {
        throw UsageError(std::string("a number does not read: ") + error.what());
    } catch (const std::out_of_range& error) {
        throw UsageError(std::string("a number is out of range: ") + error.what());
    } catch (const ServiceObjectException& error) {
        throw std::runtime_error(Charsetkit::Utf16ToUtf8(error.Message()));
    }
}

// Each verb becomes a plain function of its own, which the table below can name. The word is a
// template argument, so one template covers every verb that goes to RunManagerCommand.
template <const char* name>
int ManagerVerb(const zura::Invocation& invocation)
{
    return WithServices([&] { return blprobe::RunManagerCommand(name, invocation); });
}

template <const char* name>
int DocumentVerb(const zura::Invocation& invocation)
{
    // The words are parsed inside the body, so a --page or --dpi that is not a number is caught by
    // WithServices and reported as a usage error.
    return WithServices([&] { return Run(name, FromInvocation(invocation)); });
}

int SearchVerb(const zura::Invocation& invocation)
{
    // RunSearch opens the file itself through the function passed in, so the open also falls
    // between the services' start and stop.
    return WithServices([&] { return blprobe::RunSearch(invocation, Open); });
}

int VerifyVerb(const zura::Invocation& invocation)
{
    return WithServices([&] { return blprobe::RunVerify(invocation, Open); });
}

// Named arrays, because a string literal cannot be a template argument while an array with static
// storage can. The text must match what Run and RunManagerCommand compare with.
constexpr char kOpen[] = "open";
constexpr char kNew[] = "new";
constexpr char kRecent[] = "recent";
constexpr char kFilters[] = "filters";
constexpr char kFormats[] = "formats";
constexpr char kSave[] = "save";
constexpr char kPermissions[] = "permissions";
constexpr char kPlace[] = "place";

// The document manager's verbs share one set of options, each read by the
// verbs it concerns.
const std::vector<zura::OptionSpec> kManagerOptions = {
    {"async", 0, nullptr, "open asynchronously (open)"},
    {"no-answer", 0, nullptr, "answer password requests only with --password (open)"},
    {"flags", 0, "HEX", "the open flags (open)"},
    {"twice", 0, nullptr, "open each file twice (open)"},
    {"close", 0, "N", "close N documents (open)"},
    {"numbered", 0, nullptr, "a numbered title (new)"},
    {"page-size", 0, "ID", "the page size (new)"},
    {"with-page", 0, nullptr, "with a first page (new)"},
    {"capacity", 0, "N", "the list's capacity (recent)"},
    {"thumbs", 0, "DIR", "write the thumbnails to DIR (recent)"},
    {"factory", 0, "NAME", "register the converter factory NAME", true},
};

// Must stay below kManagerOptions: both are built at start-up in the order they are written, and
// this one reads the other. The ManagerVerb entries share that list; the others name their own
// options, and the function that runs a verb comes last in its entry.
const zura::DebugGroup kDocumentGroup{"document",
    "The document object driven as the user interface would, through the document manager.",
    {
        {"new", "OUT [--numbered] [--page-size ID] [--with-page]", "make a new document", kManagerOptions, 1, 1,
            ManagerVerb<kNew>},
        {"open", "FILE... [--async] [--no-answer] [--flags HEX] [--twice] [--close N]",
            "open the files through the document manager; prints its events and the documents' state", kManagerOptions,
            1, 100000, ManagerVerb<kOpen>},
        {"recent", "FILE... [--capacity N] [--thumbs DIR] [--factory NAME]...",
            "open the files and print the recent-documents list", kManagerOptions, 0, 100000, ManagerVerb<kRecent>},
        {"filters", "FLAGS [--factory NAME]...", "the open dialog's filters", kManagerOptions, 1, 1,
            ManagerVerb<kFilters>},
        {"formats", "FLAGS [--factory NAME]...", "the formats the manager opens", kManagerOptions, 1, 1,
            ManagerVerb<kFormats>},
        {"save", "FILE OUT [--as] [--copy]", "save the document to OUT; prints its events and state",
            {{"as", 0, nullptr, "save as"}, {"copy", 0, nullptr, "save a copy"}}, 2, 2, DocumentVerb<kSave>},
        {"permissions", "FILE", "the permission of each operation of each type", {}, 1, 1, DocumentVerb<kPermissions>},
        {"place", "FILE OUT --image PNG [--dpi D] [--page N]", "place the PNG on the page and save to OUT",
            {{"image", 0, "PNG", "the image"}, {"dpi", 0, "D", "its resolution"}, {"page", 0, "N", "the page, from 1"}},
            2, 2, DocumentVerb<kPlace>},
        {"search", "FILE TEXT [--case] [--start N] [--cancel-after K] [--research P] [--count]",
            "what the document's search engine finds",
            {{"case", 0, nullptr, "match case"}, {"start", 0, "N", "start at page N"},
                {"cancel-after", 0, "K", "cancel after K matches"}, {"research", 0, "P", "search page P again"},
                {"count", 0, nullptr, "the count alone"}},
            2, 2, SearchVerb},
        {"verify", "FILE [--field NAME]", "the trust of each signature field, or of the named field",
            {{"field", 0, "NAME", "the field"}}, 1, 1, VerifyVerb},
    }};

} // namespace

ZURA_DEBUG_GROUP(kDocumentGroup)
