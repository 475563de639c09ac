// blprobe: drives the document models as the user interface would. It loads
// the modules through the service provider, reaches documents only through
// "DocManager" (ManagerCommands.cpp), answers the password requests
// ("ShowPasswordDialog_Event") with --password, or not at all, and prints
// what the document reports as KEY<TAB>VALUE lines, its events as
// event<TAB>NAME<TAB>ARGS in the order they are raised, and the status of
// the operation last. Exit 0 only when that status is 0; 2 on a usage error.
#include "DocumentQueries.h"

#include <bl/detail/DocManagerNotification.h>
#include <bl/detail/Document.h>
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

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using SODetails::BasicServiceObjectPtr;

struct Options {
    std::vector<std::string> positional;
    std::optional<std::string> password;
    bool noAnswer = false;
    bool numbered = false;
    bool cleanAllowed = false;
    bool saveAs = false;
    bool copy = false;
    bool addPage = false;
    std::string image;
    float dpi = 72;
    int32_t page = 1;
};

Options Parse(const std::vector<std::string>& args)
{
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--password") {
            if (i + 1 >= args.size()) {
                throw UsageError("--password needs a value");
            }
            options.password = args[++i];
        } else if (arg == "--no-answer") {
            options.noAnswer = true;
        } else if (arg == "--numbered") {
            options.numbered = true;
        } else if (arg == "--clean-allowed") {
            options.cleanAllowed = true;
        } else if (arg == "--as") {
            options.saveAs = true;
        } else if (arg == "--copy") {
            options.copy = true;
        } else if (arg == "--with-page") {
            options.addPage = true;
        } else if (arg == "--image" || arg == "--dpi" || arg == "--page") {
            if (i + 1 >= args.size()) {
                throw UsageError(arg + " needs a value");
            }
            if (arg == "--image") {
                options.image = args[++i];
            } else if (arg == "--page") {
                options.page = std::stoi(args[++i]);
            } else {
                options.dpi = std::stof(args[++i]);
            }
        } else if (arg.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + arg);
        } else {
            options.positional.push_back(arg);
        }
    }
    return options;
}

std::string Utf8(const char16_t* text)
{
    return text != nullptr ? Charsetkit::Utf16ToUtf8(text) : std::string();
}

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
    const std::u16string modules = Charsetkit::Utf8ToUtf16(Folder("ZURA_MODULES_DIR", ZURA_MODULES_DIR));
    ServiceProviderSetModulesRootDirectory(modules.c_str(), 0, 0, 0);
    blprobe::SetLocaleFromEnvironment();
    blprobe::ShareTaskExecuter();
    ZURA::ProxyTables::Bind();
    const std::string temporary = (std::filesystem::temp_directory_path() / "blprobe").string();
    std::filesystem::create_directories(temporary);
    const std::u16string resources = Charsetkit::Utf8ToUtf16(Folder("ZURA_RESOURCE_ROOT", ZURA_RESOURCES_DIR));
    const std::u16string folder = Charsetkit::Utf8ToUtf16(temporary);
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
    ns::GlobalSignaler().Release();
}

// Plays the user interface's part of the events.
class Interface {
public:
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
        ++asked_;
        if (password_) {
            const std::u16string text = Charsetkit::Utf8ToUtf16(*password_);
            BLDocumentPasswordApi::SetPassword(request, text.c_str());
        }
    }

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
    BLDocumentApi::GetLockedState(document, &value);
    Print("locked", std::to_string(value));
    Print("asked", std::to_string(ui.Asked()));
}

BasicServiceObjectPtr Open(const std::string& file)
{
    return blprobe::OpenThroughManager(file);
}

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
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        throw UsageError(file + ": " + image.message);
    }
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
    ZURA::ElementWrapper held(element);
    ZURA::Page page;
    const auto getPage = SODetails::EntryAt<BLDocumentApi::GetPageFn>(document, BLDocumentApi::kGetPage);
    const int32_t got = getPage(document, static_cast<uint32_t>(pageNumber - 1), page.Receive());
    if (got != 0) {
        return got;
    }
    ZURA::ContentWrapper content;
    int32_t result = ZP_WRITE(PDPageGetContent)(page.Get(), content.Receive());
    int32_t count = 0;
    if (result == 0) {
        result = ZP_READ(PDEContentGetNumElems)(content.Get(), &count);
    }
    if (result == 0) {
        result = ZP_WRITE(PDEContentAddElem)(content.Get(), count, held.Get());
    }
    return result;
}

std::string LastErrorText(ServiceObject* object)
{
    ServiceObjectErrorInfo info{};
    if (object->GetLastError(object, &info, nullptr) != 0) {
        return {};
    }
    return Utf8(info.message);
}

int Finish(int32_t status)
{
    Print("status", std::to_string(status));
    std::cout.flush();
    return status == 0 ? 0 : 1;
}

int Run(const std::string& command, const Options& options)
{
    const auto& args = options.positional;
    Interface ui(options);
    BasicServiceObjectPtr document;
    try {
        if (args.empty()) {
            throw UsageError(command + " needs a FILE");
        }
        document = Open(args[0]);
    } catch (const ServiceObjectException& error) {
        Print("asked", std::to_string(ui.Asked()));
        Print("error", Charsetkit::Utf16ToUtf8(error.Message()));
        return Finish(error.Code());
    }

    int32_t status = 0;
    if (command == "save") {
        if (args.size() != 2) {
            throw UsageError("save FILE OUT [--as] [--copy] [--password P]");
        }
        ui.Watch(document.get());
        status = SaveTo(document.get(), args[1], options);
    } else if (command == "place") {
        if (args.size() != 2 || options.image.empty()) {
            throw UsageError("place FILE OUT --image PNG --dpi D --page N");
        }
        BasicServiceObjectPtr bitmap = LoadBitmap(options.image, options.dpi);
        status = Place(document.get(), bitmap.get(), options.page);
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
        for (uint32_t type = 1; type <= 7 && status == 0; ++type) {
            for (uint32_t operation = 1; operation <= 12 && status == 0; ++operation) {
                PDBool allowed = 0;
                const auto entry = SODetails::EntryAt<BLDocumentApi::RequestPermissionsFn>(document.get(),
                    BLDocumentApi::kRequestPermissions);
                status = entry(document.get(), type, operation, &allowed);
                std::cout << type << ' ' << operation << ' ' << int(allowed) << '\n';
            }
        }
    } else {
        throw UsageError("unknown command " + command);
    }
    if (status != 0) {
        Print("error", LastErrorText(document.get()));
    }
    if (command == "save") {
        PrintState(document.get(), ui);
    }
    ui.Unwatch();
    document.Reset();
    return Finish(status);
}

int Usage()
{
    std::cerr << "usage:\n"
                 "  blprobe new OUT [--numbered] [--page-size ID] [--with-page]\n"
                 "  blprobe open FILE... [--async] [--password P] [--flags HEX] [--twice] [--close N]\n"
                 "  blprobe recent FILE... [--capacity N] [--thumbs DIR]\n"
                 "      [--factory NAME]...\n"
                 "  blprobe filters FLAGS [--factory NAME]...\n"
                 "  blprobe formats FLAGS [--factory NAME]...\n"
                 "  blprobe save FILE OUT [--as] [--copy] [--password P]\n"
                 "  blprobe permissions FILE [--password P]\n"
                 "  blprobe place FILE OUT --image PNG --dpi D --page N\n"
                 "  blprobe search FILE TEXT [--case] [--start N] [--cancel-after K] [--research P] [--count]\n"
                 "  blprobe verify FILE [--field NAME]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    try {
        const std::vector<std::string> args(argv + 2, argv + argc);
        if (blprobe::IsManagerCommand(command)) {
            StartServices();
            const int exit = blprobe::RunManagerCommand(command, args);
            StopServices();
            return exit;
        }
        if (blprobe::IsDocumentQuery(command)) {
            StartServices();
            const int exit =
                blprobe::RunDocumentQuery(command, args, [](const std::string& file) { return Open(file); });
            StopServices();
            return exit;
        }
        const Options options = Parse(args);
        StartServices();
        const int exit = Run(command, options);
        StopServices();
        return exit;
    } catch (const UsageError& error) {
        std::cerr << "blprobe: " << error.what() << '\n';
        return Usage();
    } catch (const std::invalid_argument& error) {
        std::cerr << "blprobe: " << error.what() << '\n';
        return Usage();
    } catch (const ServiceObjectException& error) {
        std::cerr << "blprobe: " << Charsetkit::Utf16ToUtf8(error.Message()) << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "blprobe: " << error.what() << '\n';
        return 1;
    }
}
