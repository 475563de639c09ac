// zura debug view script FILE [--password PW] [--zoom Z] [--answer yes|no]
//     [--clipboard memory|x11] < SCRIPT
// (its old name viewprobe, a link to zura, runs the script verb).
// Opens FILE through "DocManager" on a headless document view with the
// "Hand" tool and runs the script's commands, one a line:
//   tool NAME | move|down|up|click POS [right] | key CODE [shift] | cancel |
//   command N | note TEXT | undo | redo | save OUT | png OUT | view | page P |
//   selectall | selection | clipboard [OUT.png]
// "tool TextCopy" starts the copy tool on the view's current text selection.
// --clipboard x11 hands what is copied to the X11 clipboard as well.
// POS is "X Y" in view pixels or "@P X Y", a point of page P (1-based) in
// page space. What the view shows goes to standard output, one line each
// (the journal). Exit status: 0 done, 1 the file or a command failed, 2 usage.
#include <bl/details/ApplicationCursor.h>
#include <bl/details/Controllers.h>
#include <bl/details/DocManager.h>
#include <bl/details/Document.h>
#include <bl/details/Selections.h>
#include <docgraph-proxy/ProxyTables.h>
#include <graphics/GraphicsTypes.h>
#include <support-proxy/WinServicesSlots.h>

#include "../../HeadlessView.h"

#include <hubloader/hubloader.h>
#include <notification-service/Signaler.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/GraphicsCalls.h>

#include <cli/DebugGroup.h>
#include <atom/atom.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SODetails::BasicServiceObjectPtr;

using zura::UsageError;

// What the command line asks for, in checked form. hasPassword is kept apart from password so that
// an empty password given on purpose still differs from none at all: OpenDocument installs its
// callback by the flag, not by the text.
struct Options {
    std::string file;
    std::string password;
    bool hasPassword = false;
    float zoom = 1;
    bool answer = false;
    bool x11Clipboard = false;
};

// The result of the lookup is not looked at: atom starts at -1, so -1 is what callers pass on when
// the call writes nothing.
int32_t AtomOf(const std::string& name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name.c_str(), &atom);
    return atom;
}

// Runs as the journal's sink, which Journal calls with its mutex held. It must therefore not write
// to the journal or set the sink itself, or the thread would block on a lock it already owns.
void PrintLine(const char* line, void*)
{
    std::printf("%s\n", line);
}

// A variable that is set but empty counts as unset, so the fallback applies to both.
std::string Folder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Turns the invocation into Options and throws UsageError for a value outside its range, before
// any service is started. It reads arguments[0] unasked, so the invocation must carry at least one
// argument.
Options FromInvocation(const zura::Invocation& invocation)
{
    Options options;
    options.file = invocation.arguments[0];
    if (const std::optional<std::string> password = invocation.Password()) {
        options.password = *password;
        options.hasPassword = true;
    }
    // std::stof throws one exception type for text without a number and another for a number too
    // large for a float. Both derive from std::exception, and both become the same usage error.
    if (const std::optional<std::string> zoom = invocation.Value("zoom")) {
        try {
            options.zoom = std::stof(*zoom);
        } catch (const std::exception&) {
            throw UsageError("--zoom takes a number: " + *zoom);
        }
    }
    const std::string answer = invocation.ValueOr("answer", "no");
    if (answer != "yes" && answer != "no") {
        throw UsageError("--answer takes yes or no");
    }
    options.answer = answer == "yes";
    const std::string clipboard = invocation.ValueOr("clipboard", "memory");
    if (clipboard != "memory" && clipboard != "x11") {
        throw UsageError("--clipboard takes memory or x11");
    }
    options.x11Clipboard = clipboard == "x11";
    // Written as a negated "greater than" so that NaN, which std::stof accepts as "nan", is
    // refused too; "zoom <= 0" would let it through. The upper bound is inclusive: 64 passes, 64.5
    // does not.
    if (!(options.zoom > 0) || options.zoom > 64) {
        throw UsageError("the zoom lies between 0 and 64");
    }
    return options;
}

// Sets up the process before the first service is asked for: the modules' folder, then the
// registrations that say which module serves each name, then the document library. Script calls it
// once. The launcher variable is set without overwriting, so a value already in the environment
// stays in force.
void StartServices()
{
    const std::u16string modules = Charsetkit::Utf8ToUtf16(Folder("ZURA_MODULES_DIR", ZURA_MODULES_DIR));
    ServiceProviderSetModulesRootDirectory(modules.c_str(), 0, 0, 0);
    ServiceProviderRegService("TaskExecuter", "TaskExecuter", "jobrunner.dll", "single", 0);
    ServiceProviderRegService("Logger", "JournalLogger", "headlessview.dll", "single", 0);
    ServiceProviderRegService("UIHost", "HeadlessUIHost", "headlessview.dll", "single", 0);
    // One of each controller per process, as the user interface shares them;
    // a properties context is made new on every request.
    for (const char* name :
        {"BLInputService", "BLPDAnnotService", "BLPDActionService", "BLSelectionService", "BLTextSelectionService"}) {
        // Each controller is registered under its own name, so the name asked for and the name
        // served are the same string.
        ServiceProviderRegService(name, name, "domainflow.dll", "single", 0);
    }
    // Nothing opens for real: the launcher's policy is what is checked.
    setenv("ZURA_OPEN_COMMAND", "true", 0);
    ZURA::ProxyTables::Bind();
    // The folder is created first because PDInit is handed its path twice below.
    const std::string temporary = (std::filesystem::temp_directory_path() / "viewprobe").string();
    std::filesystem::create_directories(temporary);
    const std::u16string resources = Charsetkit::Utf8ToUtf16(Folder("ZURA_RESOURCE_ROOT", ZURA_RESOURCES_DIR));
    const std::u16string folder = Charsetkit::Utf8ToUtf16(temporary);
    // The structure holds bare pointers into resources and folder, so both strings have to stay
    // alive and unchanged until PDInit returns.
    const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), folder.c_str(), folder.c_str()};
    const int32_t result = ZP_DOCGRAPH(PDInit)(&data);
    if (result != PD_OK) {
        throw ServiceObjectException(result, u"PDInit failed", "viewprobe", __FILE__, __LINE__);
    }
}

// Kept at namespace scope because GivePassword hands out a pointer into this string, which a local
// of OpenDocument would take with it on return. Assigning it again invalidates pointers given out
// earlier.
std::u16string g_password;

// The document uses a caller's password callback only when its context is
// not null as well: the context is the password.
int32_t SL_STDCALL GivePassword(void* context, const char16_t** password)
{
    *password = static_cast<const std::u16string*>(context)->c_str();
    return 0;
}

// Opens the file by its absolute, normalised path and returns the one reference received. Success
// is judged by the document pointer, not by the call's result: no document means an exception,
// which ends Script with status 1.
BasicServiceObjectPtr OpenDocument(const Options& options)
{
    BasicServiceObjectPtr manager = SP::QueryServiceObject(BLDocManagerApi::kServiceName);
    const std::u16string path =
        Charsetkit::Utf8ToUtf16(std::filesystem::absolute(options.file).lexically_normal().string());
    // Filled before the parameters are built, since they carry its address as the callback's
    // context.
    g_password = Charsetkit::Utf8ToUtf16(options.password);
    BasicServiceObjectPtr document;
    int32_t id = 0;
    // Callback and context are set or left null together. With hasPassword set and an empty
    // password, the callback is still installed and answers an empty string. document.Receive()
    // gives the call the place to store the new reference.
    const BLDocManagerApi::OpenDocumentExParams params{path.c_str(), u"", BLDocManagerApi::kOpenRegister,
        options.hasPassword ? &GivePassword : nullptr, options.hasPassword ? &g_password : nullptr, document.Receive(),
        &id};
    BLDocManagerApi::OpenDocumentEx(manager.get(), &params);
    if (!document) {
        throw ServiceObjectException(SO_NOT_FOUND, u"The file gave no document", "viewprobe", __FILE__, __LINE__);
    }
    return document;
}

template <class Fn, class... A>
int32_t Driver(ServiceObject* view, uint32_t entry, A... args)
{
    return SODetails::CallEntry<int32_t(SL_STDCALL*)(ServiceObject*, A...)>(view, entry, args...);
}

// Writes premultiplied ARGB pixels over white as an RGB PNG.
void WritePng(const std::string& path, ServiceObject* bitmap, int32_t width, int32_t height)
{
    graphics::BitmapLock lock{};
    graphics_calls::bitmap::Lock(bitmap, nullptr, 1, &lock);
    // Three bytes a pixel without row padding. The factors are widened to size_t before
    // multiplying, so a large view does not overflow 32-bit arithmetic.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lock.data) + size_t(y) * lock.stride);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            // The share of the white background that shows through. A premultiplied channel is at
            // most its alpha, so channel plus white stays within 255. For the pixel 0x80800000
            // alpha is 128 and white 127: red becomes 128 + 127 = 255, green and blue 0 + 127 =
            // 127. Straight pixels would exceed 255 here and wrap in the cast to a byte, hence the
            // separate WriteStraightPng.
            const uint32_t white = 255 - (p >> 24);
            uint8_t* out = &rgb[(size_t(y) * width + x) * 3];
            out[0] = static_cast<uint8_t>(((p >> 16) & 0xFF) + white);
            out[1] = static_cast<uint8_t>(((p >> 8) & 0xFF) + white);
            out[2] = static_cast<uint8_t>((p & 0xFF) + white);
        }
    }
    // The pixels are copied by now; lock.data must not be read past this call.
    graphics_calls::bitmap::Unlock(bitmap);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows are tightly packed, as rgb is laid out. The
    // call answers 0 on failure. Script has no handler for std::runtime_error, so a file that
    // cannot be written ends the run instead of moving on to the next command.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Fetches the process's clipboard for both users: Script, which may switch its backend, and
// ShowClipboard, which reads it. The result is never null; a missing clipboard throws.
BasicServiceObjectPtr Clipboard()
{
    BasicServiceObjectPtr services = SP::QueryServiceObject(slwin::kServiceName);
    BasicServiceObjectPtr clipboard;
    slwin::GetClipboard(services.get(), clipboard.Receive());
    if (!clipboard) {
        throw std::runtime_error("no clipboard");
    }
    return clipboard;
}

// Writes straight ARGB pixels over white as an RGB PNG.
void WriteStraightPng(const std::string& path, ServiceObject* bitmap, int32_t width, int32_t height)
{
    graphics::BitmapLock lock{};
    graphics_calls::bitmap::Lock(bitmap, nullptr, 1, &lock);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lock.data) + size_t(y) * lock.stride);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint8_t* out = &rgb[(size_t(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                // The shift picks the channel in PNG order: 16 for red at c = 0, 8 for green at 1,
                // 0 for blue at 2.
                const uint32_t v = (p >> (16 - 8 * c)) & 0xFF;
                // Blends over white with the alpha not yet multiplied in; adding 127 before
                // dividing by 255 rounds to the nearest value. For 0x80FF0000, alpha 128, red
                // gives (255 * 128 + 255 * 127 + 127) / 255 = 255 and green (0 + 32385 + 127) /
                // 255 = 127.
                out[c] = static_cast<uint8_t>((v * a + 255 * (255 - a) + 127) / 255);
            }
        }
    }
    graphics_calls::bitmap::Unlock(bitmap);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The buffer fits any finite float, which is what Selection passes: at most 39 digits before the
// point, with sign, point, two decimals and terminator 44 characters. A longer double would be cut
// off by snprintf, not overrun the buffer.
std::string Fixed2(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// One script run over one open document: holds the document, its view and the single current tool,
// and turns each script line into calls on them. Pointer and key commands go through Send to the
// tool; the others act on the view, the document or the clipboard directly. What it prints itself
// goes to the same standard output as the journal's lines, so the two interleave in the order
// things happen.
class Session {
public:
    // The order matters: the view must be open and input_ set before SelectTool, which creates the
    // tool from input_ and initialises it on the view. The first "Hand" is chosen without a "tool"
    // line, as no script command asked for it.
    Session(BasicServiceObjectPtr document, float zoom) : document_(std::move(document))
    {
        view_ = SP::QueryServiceObject("HeadlessDocumentView");
        if (!view_) {
            throw std::runtime_error("no headless view");
        }
        headlessview::view::Open(view_.get(), document_.get(), zoom);
        input_ = SP::QueryServiceObject(BLInputServiceApi::kServiceName);
        FindCursor();
        SelectTool("Hand", false);
    }
    // The tool is terminated here, while the members still hold the view and document it was
    // initialised on; they are released only after this body.
    ~Session()
    {
        if (tool_) {
            BLInputHandlerApi::Terminate(tool_.get());
        }
    }

    // Runs one script line; blank lines and lines whose first word starts with '#' do nothing.
    // Errors leave as exceptions: Script reports a ServiceObjectException and goes on with the
    // next line.
    void Run(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command.empty() || command[0] == '#') {
            return;
        }
        if (command == "tool") {
            std::string name;
            words >> name;
            SelectTool(name, true);
        } else if (command == "move" || command == "down" || command == "up" || command == "click") {
            // Position takes its own words off the stream, two or three of them, so the next word
            // read is the button in both notations.
            const SL::PointI at = Position(words);
            std::string button;
            words >> button;
            // Just the word "right" gives 1; a missing or different word gives 0.
            const int32_t code = button == "right" ? 1 : 0;
            if (command == "move" || command == "click") {
                // A click is a move, a button down and a button up at one point. "click 10 20
                // right" sends the move with code 0, then down and up with code 1, all at (10,
                // 20).
                Send({kBLInputMouseMove, 0, at.x, at.y});
            }
            if (command == "down" || command == "click") {
                Send({kBLInputButtonDown, code, at.x, at.y});
            }
            if (command == "up" || command == "click") {
                Send({kBLInputButtonUp, code, at.x, at.y});
            }
            // Asked once after the whole command, not after each event, so the button up of a
            // click still goes to the tool that took its button down.
            CheckFinished();
        } else if (command == "key") {
            int32_t code = 0;
            std::string shift;
            words >> code >> shift;
            // For key events the modifiers travel in the field that holds x for pointer events.
            const int32_t modifiers = shift == "shift" ? 4 : 0;
            Send({kBLInputKeyDown, code, modifiers, 0});
            Send({kBLInputKeyUp, code, modifiers, 0});
        } else if (command == "cancel") {
            Send({kBLInputCancelMode, 0, 0, 0});
        } else if (command == "command") {
            int32_t number = 0;
            words >> number;
            Send({kBLInputCommand, number, 0, 0});
        } else if (command == "note") {
            std::string text;
            // Takes the rest of the line after the leading blanks, so the note keeps its inner
            // spaces; reading with >> would stop at the first word.
            std::getline(words >> std::ws, text);
            Note(text);
        } else if (command == "undo") {
            SODetails::CallEntry<BLDocumentApi::NoArgumentFn>(document_.get(), BLDocumentApi::kUndo);
        } else if (command == "redo") {
            SODetails::CallEntry<BLDocumentApi::NoArgumentFn>(document_.get(), BLDocumentApi::kRedo);
        } else if (command == "save") {
            std::string out;
            words >> out;
            Save(out);
        } else if (command == "png") {
            std::string out;
            words >> out;
            Png(out);
        } else if (command == "view") {
            headlessview::view::ReportView(view_.get());
        } else if (command == "selectall") {
            BasicServiceObjectPtr service = SP::QueryServiceObject(BLTextSelectionServiceApi::kServiceName);
            // Makes the selection that "tool TextCopy" can then work on. The result is checked
            // here, so any answer but SO_OK is reported as a failed command.
            const int32_t result = BLTextSelectionServiceApi::CreateAndSetDocumentTextSelection(service.get(),
                AtomOf("DocumentAllTextCopySelection"), view_.get());
            if (result != SO_OK) {
                throw ServiceObjectException(result, u"selectall failed", "viewprobe", __FILE__, __LINE__);
            }
        } else if (command == "selection") {
            Selection();
        } else if (command == "clipboard") {
            std::string out;
            words >> out;
            ShowClipboard(out);
        } else if (command == "page") {
            // The script counts pages from 1, the view from 0: "page 3" scrolls to index 2. "page"
            // alone leaves the initial 1 and goes to the first page.
            uint32_t page = 1;
            words >> page;
            headlessview::view::ScrollToPage(view_.get(), page - 1);
        } else {
            throw UsageError("unknown command " + command);
        }
    }

private:
    // Replaces the current tool. The new one is created first, so an unknown name prints "notool"
    // and leaves the old tool working; only then is the old one terminated, before the new one is
    // initialised, so that two tools are never active on the view together.
    void SelectTool(const std::string& name, bool journal)
    {
        BasicServiceObjectPtr tool;
        BLInputServiceApi::CreateInputHandler(input_.get(), AtomOf(name), tool.Receive());
        if (!tool) {
            std::printf("notool %s\n", name.c_str());
            return;
        }
        if (tool_) {
            BLInputHandlerApi::Terminate(tool_.get());
        }
        tool_ = std::move(tool);
        toolName_ = name;
        // The copy tool works on the view's own copy of the text selection.
        void* context = nullptr;
        if (name == "TextCopy") {
            // Other tools get a null context. This one also gets null when the view has no text
            // selection, and its Initialize has to answer for that.
            headlessview::view::GetSelectionData(view_.get(), &context);
        }
        // A failed Initialize is printed in the form of the journal's level 1 log lines and does
        // not undo the switch: the new tool stays current and receives the events that follow.
        const int32_t initialised = BLInputHandlerApi::Initialize(tool_.get(), view_.get(), context);
        if (initialised != SO_OK) {
            std::printf("log 1 %s: Initialize failed, code %d\n", name.c_str(), initialised);
        }
        if (journal) {
            std::printf("tool %s\n", name.c_str());
        }
    }

    // Reads a position and answers view pixels. "120 45" is taken as it stands; "@2 100 700" is
    // the point (100, 700) of the second page, passed as index 1 to PageToDevicePoint. A first
    // word without a number makes std::stoi or std::stoul throw.
    SL::PointI Position(std::istringstream& words)
    {
        std::string first;
        words >> first;
        if (!first.empty() && first[0] == '@') {
            const uint32_t page = static_cast<uint32_t>(std::stoul(first.substr(1)));
            SL::PointF at{};
            words >> at.x >> at.y;
            SL::PointI device{};
            BLDocumentViewApi::PageToDevicePoint(view_.get(), page - 1, &at, &device);
            return device;
        }
        SL::PointI at{std::stoi(first), 0};
        words >> at.y;
        return at;
    }

    // Hands one event to the current tool and then prints the cursor shapes it caused. Without a
    // tool the event is dropped. Whether the tool handled the event is not used.
    void Send(const BLInputEvent& event)
    {
        if (!tool_) {
            return;
        }
        uint8_t handled = 0;
        try {
            BLInputHandlerApi::HandleEvent(tool_.get(), &event, &handled);
        } catch (const ServiceObjectException&) {
            // Shapes taken before the failure are printed now; otherwise they would turn up under
            // a later command. The exception then goes on to Script, which reports the line.
            FollowCursor();
            throw;
        }
        FollowCursor();
    }

    // A tool that has ended itself gives way to the hand tool once the
    // script line that ended it is done.
    void CheckFinished()
    {
        // An IsFinished that does not answer SO_OK counts as not finished. When the tool has
        // ended, its name is printed before SelectTool overwrites toolName_, giving "finished
        // NAME" followed by "tool Hand".
        uint8_t finished = 0;
        if (tool_ && BLInputHandlerApi::IsFinished(tool_.get(), &finished) == SO_OK && finished != 0) {
            std::printf("finished %s\n", toolName_.c_str());
            SelectTool("Hand", true);
        }
    }

    // The application's cursor, whose shapes the journal follows; none when
    // "BLService" offers no cursor.
    void FindCursor()
    {
        // A missing cursor is no reason to stop: the error goes to standard error, cursor_ stays
        // null and FollowCursor returns at once from then on.
        try {
            BasicServiceObjectPtr application = SP::QueryServiceObject(BLServiceApi::kServiceName);
            BLServiceApi::GetCursor(application.get(), cursor_.Receive());
        } catch (const ServiceObjectException& error) {
            std::cerr << "viewprobe: no application cursor: " << Charsetkit::Utf16ToUtf8(error.Message()) << '\n';
        }
    }

    // Journals each change of the cursor's shape since the last event.
    void FollowCursor()
    {
        using BLApplicationCursorApi::kTakeShapes;
        using BLApplicationCursorApi::TakeShapesFn;
        // A cursor may lack the entry that hands out its shapes; its slot is then null and must
        // not be called.
        if (!cursor_ || SODetails::EntryAt<TakeShapesFn>(cursor_.get(), kTakeShapes) == nullptr) {
            return;
        }
        const auto take = SODetails::EntryAt<TakeShapesFn>(cursor_.get(), kTakeShapes);
        uint32_t count = 0;
        // First of two calls: without a buffer, the entry answers SO_SUCCESS_9 and the number of
        // shapes waiting. Any other answer, or a count of 0, means there is nothing to print.
        if (take(cursor_.get(), nullptr, 0, &count) != SO_SUCCESS_9 || count == 0) {
            return;
        }
        std::vector<int32_t> shapes(count);
        if (take(cursor_.get(), shapes.data(), count, &count) != SO_OK) {
            return;
        }
        // The second call writes count anew, so the loop is bounded by the buffer's size as well.
        for (uint32_t i = 0; i < count && i < shapes.size(); ++i) {
            // Repeats are dropped, also across events. With 1 shown last, the shapes 1, 5, 5, 1
            // print "cursor 5" and "cursor 1".
            if (shapes[i] != shownCursor_) {
                shownCursor_ = shapes[i];
                std::printf("cursor %d\n", shapes[i]);
            }
        }
    }

    // "selection P NQUADS L B R T": where the view's selection lies and how
    // many characters the outline of that page holds; "selection none".
    void Selection()
    {
        BasicServiceObjectPtr selection;
        BLDocumentViewApi::GetSelection(view_.get(), selection.Receive());
        if (!selection) {
            std::printf("selection none\n");
            return;
        }
        int32_t page = -1;
        float rect[4] = {0, 0, 0, 0};
        const int32_t result = BLSelectionApi::GetDestination(selection.get(), &page, rect);
        if (result != SO_OK) {
            throw ServiceObjectException(result, u"GetDestination failed", "viewprobe", __FILE__, __LINE__);
        }
        int32_t quads = 0;
        BLSelectionApi::GetNumQuads(selection.get(), &quads);
        // GetDestination answers a page index counted from 0; the line shows it counted from 1,
        // like the script's own page numbers.
        std::printf("selection %d %d %s %s %s %s\n", page + 1, quads, Fixed2(rect[0]).c_str(), Fixed2(rect[1]).c_str(),
            Fixed2(rect[2]).c_str(), Fixed2(rect[3]).c_str());
    }

    // Prints what the clipboard holds as one line. Text goes first: an image is looked at only
    // when there is no text, and OUT is written only for an image.
    void ShowClipboard(const std::string& out)
    {
        BasicServiceObjectPtr clipboard = Clipboard();
        const char16_t* text = nullptr;
        uint32_t length = 0;
        slwin::clipboard::GetUnicodeText(clipboard.get(), &text, &length);
        if (text != nullptr) {
            std::string shown;
            // The length is passed along, so the text is not searched for a terminator and may
            // contain null characters.
            const std::string utf8 = Charsetkit::Utf16ToUtf8(std::u16string_view(text, length));
            // Line breaks are shown as the two characters \n to keep the entry on one line; CR LF
            // counts as one break, so "a", CR, LF, "b" prints a\nb. Going byte by byte is sound in
            // UTF-8, where CR and LF never occur inside a longer sequence.
            for (size_t i = 0; i < utf8.size(); ++i) {
                if (utf8[i] == '\r') {
                    shown += "\\n";
                    if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                        ++i;
                    }
                } else if (utf8[i] == '\n') {
                    shown += "\\n";
                } else {
                    shown += utf8[i];
                }
            }
            std::printf("clipboard text %s\n", shown.c_str());
            return;
        }
        BasicServiceObjectPtr bitmap;
        slwin::clipboard::GetBitmap(clipboard.get(), bitmap.Receive());
        if (bitmap) {
            int32_t width = 0, height = 0;
            graphics_calls::bitmap::GetSize(bitmap.get(), &width, &height);
            if (!out.empty()) {
                WriteStraightPng(out, bitmap.get(), width, height);
            }
            std::printf("clipboard image %d %d\n", width, height);
            return;
        }
        std::printf("clipboard empty\n");
    }

    // Changes the text of the popup note now shown, as a user typing into it would. It needs a
    // shown note and throws without one.
    void Note(const std::string& text)
    {
        BasicServiceObjectPtr context;
        headlessview::view::GetShownPopup(view_.get(), context.Receive());
        if (!context) {
            throw std::runtime_error("no popup note is shown");
        }
        const std::u16string wide = Charsetkit::Utf8ToUtf16(text);
        // The length counts UTF-16 units, not characters: a character outside the basic plane
        // counts as 2. The text is set before the command below, which is given the context and
        // not the text.
        PopupAnnotationContextApi::SetContent(context.get(), wide.c_str(), static_cast<uint32_t>(wide.size()));
        BasicServiceObjectPtr holder;
        SODetails::CallEntry<BLDocumentApi::DoFn>(document_.get(), BLDocumentApi::kDo,
            AtomOf(PopupAnnotationContextApi::kChangeCommand), static_cast<void*>(context.get()), holder.Receive());
    }

    void Save(const std::string& out)
    {
        const std::u16string path = Charsetkit::Utf8ToUtf16(std::filesystem::absolute(out).lexically_normal().string());
        // The record starts with its own size and points into path, which therefore has to live
        // until the save returns. PD_SAVE_COPY asks for a copy.
        const _PDDocSaveParamsRec params{static_cast<int32_t>(sizeof(_PDDocSaveParamsRec)),
            static_cast<uint32_t>(PD_SAVE_COPY), nullptr, path.c_str(), nullptr, nullptr, nullptr};
        SODetails::CallEntry<BLDocumentApi::SaveFn>(document_.get(), BLDocumentApi::kSaveAs, &params);
    }

    // Draws the view into a bitmap of the view's size and writes that as a PNG. The bitmap is
    // premultiplied, the form WritePng expects; the clipboard's image goes through
    // WriteStraightPng instead.
    void Png(const std::string& out)
    {
        int32_t width = 0;
        int32_t height = 0;
        headlessview::view::GetViewSize(view_.get(), &width, &height);
        BasicServiceObjectPtr graphics = SP::QueryServiceObject("GraphicsService");
        const graphics::BitmapProps props{width, height, graphics::kFormatPargb32, 96.0f, 96.0f};
        BasicServiceObjectPtr bitmap;
        graphics_calls::service::CreateBitmap(graphics.get(), &props, bitmap.Receive());
        BasicServiceObjectPtr target;
        graphics_calls::service::CreateBitmapRenderTarget(graphics.get(), bitmap.get(), 1, target.Receive());
        graphics_calls::target::BeginPaint(target.get());
        BLDocumentViewApi::DrawTo(view_.get(), target.get());
        graphics_calls::target::EndPaint(target.get());
        // The render target is let go before WritePng locks the bitmap it drew on, so that drawing
        // and reading do not overlap.
        target.Reset();
        WritePng(out, bitmap.get(), width, height);
    }

    // Members are released in reverse order, so the tool goes before the view and the view before
    // the document it shows.
    BasicServiceObjectPtr document_;
    BasicServiceObjectPtr view_;
    BasicServiceObjectPtr input_;
    BasicServiceObjectPtr tool_;
    std::string toolName_;
    BasicServiceObjectPtr cursor_;
    // The shape taken as already shown at the start: a first shape of 1 prints nothing.
    int32_t shownCursor_ = 1;
};

// Checks the options, starts the services, opens the file and feeds standard input to a Session
// line by line. A command that fails with a ServiceObjectException sets the exit status to 1 but
// does not stop the script; the same exception outside the loop, from PDInit or opening the file
// for instance, ends the run.
int Script(const zura::Invocation& invocation)
{
    // Line buffering lets each line appear as it is printed even when output goes to a pipe or
    // file, and keeps it in step with the messages on standard error.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int exit = 0;
    try {
        const Options options = FromInvocation(invocation);
        StartServices();
        {
            BasicServiceObjectPtr host = SP::QueryServiceObject("UIHost");
            // The answer is set before the document is opened, so it already holds for a question
            // asked during opening.
            headlessview::host::SetUserAnswer(host.get(), options.answer ? 1 : 0);
            if (options.x11Clipboard) {
                BasicServiceObjectPtr clipboard = Clipboard();
                // Done before the script starts, so the first copy already reaches the chosen
                // backend.
                slwin::clipboard::SetBackend(clipboard.get(), slwin::kClipboardX11);
            }
            BasicServiceObjectPtr document = OpenDocument(options);
            // The journal starts with the script: what opening the file
            // logged (settings not yet written, say) is not the view's.
            headlessview::host::SetJournal(host.get(), &PrintLine, nullptr);
            // The document reference moves into the session, which leaves this function holding
            // none; the document's lifetime then follows the session's.
            Session session(std::move(document), options.zoom);
            std::string line;
            while (std::getline(std::cin, line)) {
                try {
                    session.Run(line);
                } catch (const ServiceObjectException& error) {
                    std::cerr << "viewprobe: " << line << ": " << Charsetkit::Utf16ToUtf8(error.Message()) << " (code "
                              << error.Code() << ")\n";
                    exit = 1;
                }
            }
            // The sink is taken away while the session still lives. Journal drops lines without a
            // sink, so what the tool's termination and the closing of the view would log does not
            // appear in the output.
            headlessview::host::SetJournal(host.get(), nullptr, nullptr);
        }
        // Stands after the inner block on purpose: the session, with its view and document, and
        // the host reference are gone before the signaler is released.
        ns::GlobalSignaler().Release();
        return exit;
    } catch (const ServiceObjectException& error) {
        std::cerr << "viewprobe: " << Charsetkit::Utf16ToUtf8(error.Message()) << '\n';
        return 1;
    }
}

// The command's entry in the debug tool, with its help and its options. The option names here must
// match the strings FromInvocation asks for; a password is read there as well, through the
// invocation's own Password().
const zura::DebugGroup kViewGroup{"view", "A document opened through the document manager on a headless view.",
    {
        {"script", "FILE [--zoom Z] [--answer yes|no] [--clipboard memory|x11] < SCRIPT",
            "run the script's pointer, key, note and copy commands on the view; prints its journal",
            {{"zoom", 0, "Z", "the view's zoom, above 0 and at most 64"},
                {"answer", 0, "yes|no", "what the user answers to the view's questions"},
                {"clipboard", 0, "memory|x11", "also hand what is copied to the X11 clipboard"}},
            1, 1, Script},
    }};

} // namespace

ZURA_DEBUG_GROUP(kViewGroup)
