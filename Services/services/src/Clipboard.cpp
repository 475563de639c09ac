// The process's clipboard. It always keeps what was last put on it, so that
// a program can read it back (entries 0 and 1); with the X11 backend chosen
// (entry 7) every put is also handed to `xclip -selection clipboard` on its
// standard input: text as UTF-8, a picture as PNG. Opening and closing nest
// and are counted; a put or an empty outside an open clipboard is refused
// with 2. Every change raises OnUpdated.
#include "Clipboard.h"

#include <support-proxy/WinServicesSlots.h>

#include <graphics/GraphicsTypes.h>

#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/GraphicsCalls.h>

#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace services {
namespace {

using SODetails::BasicServiceObjectPtr;

// Writes `bytes` to the standard input of `xclip -selection clipboard -t
// type` and waits for the program (which leaves a child behind to serve the
// selection). False when it cannot be started or fails.
bool HandToXclip(const std::string& type, const std::string& bytes)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = "xclip", selection = "-selection", clipboard = "clipboard", target = "-t", kind = type;
    char* argv[] = {program.data(), selection.data(), clipboard.data(), target.data(), kind.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "xclip", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (spawned != 0) {
        close(pipeEnds[1]);
        return false;
    }
    // A reader that goes away must not end this process.
    struct sigaction ignore = {};
    struct sigaction saved = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = write(pipeEnds[1], bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    close(pipeEnds[1]);
    sigaction(SIGPIPE, &saved, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The PNG of a straight ARGB bitmap (the copy the graphics service makes for
// the clipboard), or nothing when its pixels cannot be read.
std::string PngOf(ServiceObject* bitmap)
{
    int32_t width = 0, height = 0;
    graphics_calls::bitmap::GetSize(bitmap, &width, &height);
    std::string png;
    if (width <= 0 || height <= 0) {
        return png;
    }
    graphics::BitmapLock lock{};
    if (graphics_calls::bitmap::Lock(bitmap, nullptr, 0, &lock) != SO_OK || lock.data == nullptr) {
        return png;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        unsigned char* out = cairo_image_surface_get_data(surface);
        const int outStride = cairo_image_surface_get_stride(surface);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = lock.data + static_cast<ptrdiff_t>(y) * lock.stride;
            uint32_t* target = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * outStride);
            for (int32_t x = 0; x < width; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, row + 4 * x, 4);
                const uint32_t a = pixel >> 24;
                auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
                target[x] = (a << 24) | (scale((pixel >> 16) & 0xFF) << 16) | (scale((pixel >> 8) & 0xFF) << 8)
                    | scale(pixel & 0xFF);
            }
        }
        cairo_surface_mark_dirty(surface);
        cairo_surface_write_to_png_stream(surface, &AppendBytes, &png);
    }
    cairo_surface_destroy(surface);
    graphics_calls::bitmap::Unlock(bitmap);
    return png;
}

class ClipboardImpl {
public:
    slwin::clipboard::OnUpdatedList OnUpdated;

    int32_t Reserved() { return SO_SUCCESS_1; }

    int32_t GetUnicodeText(const char16_t** text, uint32_t* length)
    {
        if (text == nullptr || length == nullptr) {
            return SO_BAD_PARAMETER;
        }
        std::lock_guard<std::mutex> hold(lock_);
        *text = hasText_ ? text_.c_str() : nullptr;
        *length = hasText_ ? static_cast<uint32_t>(text_.size()) : 0;
        return SO_OK;
    }
    int32_t GetBitmap(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        std::lock_guard<std::mutex> hold(lock_);
        *out = BasicServiceObjectPtr(bitmap_).Detach();
        return SO_OK;
    }
    int32_t Open()
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++opened_;
        return SO_OK;
    }
    int32_t Close()
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (opened_ == 0) {
            return SO_NOT_INITIALIZED;
        }
        --opened_;
        return SO_OK;
    }
    int32_t CopyUnicodeText(const char16_t* text, uint32_t length)
    {
        if (text == nullptr) {
            return SO_BAD_PARAMETER;
        }
        bool external = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (opened_ == 0) {
                return SO_NOT_INITIALIZED;
            }
            text_.assign(text, length);
            hasText_ = true;
            external = external_;
        }
        if (external && !HandToXclip("UTF8_STRING", Charsetkit::Utf16ToUtf8(std::u16string_view(text, length)))) {
            SO_THROW(4, u"xclip could not take the text.");
        }
        OnUpdated.Raise();
        return SO_OK;
    }
    int32_t SetBitmap(ServiceObject* bitmap)
    {
        if (bitmap == nullptr) {
            return SO_BAD_PARAMETER;
        }
        bool external = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (opened_ == 0) {
                return SO_NOT_INITIALIZED;
            }
            // The clipboard owns the bitmap it is handed.
            bitmap_ = BasicServiceObjectPtr(bitmap);
            external = external_;
        }
        if (external && !HandToXclip("image/png", PngOf(bitmap))) {
            SO_THROW(4, u"xclip could not take the picture.");
        }
        OnUpdated.Raise();
        return SO_OK;
    }
    int32_t SetBackend(int32_t kind)
    {
        if (kind != slwin::kClipboardMemory && kind != slwin::kClipboardX11) {
            return SO_BAD_PARAMETER;
        }
        std::lock_guard<std::mutex> hold(lock_);
        external_ = kind == slwin::kClipboardX11;
        return SO_OK;
    }
    int32_t Empty()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (opened_ == 0) {
                return SO_NOT_INITIALIZED;
            }
            text_.clear();
            hasText_ = false;
            bitmap_.Reset();
        }
        OnUpdated.Raise();
        return SO_OK;
    }

private:
    std::mutex lock_;
    int32_t opened_ = 0;
    bool external_ = false;
    bool hasText_ = false;
    std::u16string text_;
    BasicServiceObjectPtr bitmap_;
};

using ClipboardObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::clipboard::Interface<ClipboardImpl>, ClipboardImpl>;
static_assert(ClipboardObject::Interface::tableSize == slwin::clipboard::kTableSize);

} // namespace

BasicServiceObjectPtr ProcessClipboard()
{
    static BasicServiceObjectPtr* clipboard = new BasicServiceObjectPtr(ClipboardObject::Create());
    return *clipboard;
}

} // namespace services
