// Feeds arbitrary bytes to the instance hand-over as one connection's
// stream: frames are read and answered until the stream ends or a frame is
// malformed. No text that breaks the rules may reach a handler, a throwing
// handler is answered 0, and nothing is read past the stream.
#include "win/InstanceChannel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t offset = 0;
    const WinCommon::FrameReader read = [&](void* out, size_t wanted, bool) {
        if (wanted > size - offset) {
            return false;
        }
        if (wanted != 0) {
            std::memcpy(out, data + offset, wanted);
        }
        offset += wanted;
        return true;
    };
    const auto checked = [](const std::u16string& text) {
        if (!WinCommon::IsFrameText(text)) {
            std::abort(); // a malformed text reached a handler
        }
    };
    WinCommon::InstanceListener::Handlers handlers{[&](const std::u16string& path) {
                                                       checked(path);
                                                       if (!WinCommon::IsHandOverPath(path)) {
                                                           std::abort();
                                                       }
                                                       // Some paths make the handler throw, as a UI's conversion might.
                                                       if (path.size() % 7 == 3) {
                                                           throw std::runtime_error("the UI could not take the path");
                                                       }
                                                       return path.size() % 2 == 0;
                                                   },
        [&](const std::u16string& token) { checked(token); }};
    size_t frames = 0;
    WinCommon::ServeFrames(read, [&](uint32_t tag, const std::u16string& text) {
        const unsigned char answer = WinCommon::AnswerFrame(tag, text, handlers);
        if (answer > 1 || (tag == WinCommon::kHandOverTag && text.size() % 7 == 3 && answer != 0)) {
            std::abort();
        }
        ++frames;
        return true;
    });
    if (offset > size || frames > size / 8) {
        std::abort();
    }
    return 0;
}
