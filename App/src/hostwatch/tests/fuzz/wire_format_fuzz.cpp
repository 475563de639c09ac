// Feeds arbitrary bytes to the kernel bridge as one client's stream: frames
// are split as the service splits them and each is answered by the
// service's own dispatch over a registry of its own (sections and the
// previewer switch are read but not acted on); each reply, and each
// frame's body, is then read back field by field as the client reads.
#include "KernelBridgeService.h"

#include <hostwatch/KernelBridge.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Reads every field a reply or request may hold, in the order the input's
// first byte picks, until a read fails.
void ReadFields(const uint8_t* data, size_t size, uint8_t pattern)
{
    Hostwatch::FrameReader reader(data, size);
    for (unsigned step = 0; step < 64; ++step) {
        uint32_t word = 0;
        int32_t signedWord = 0;
        uint64_t wide = 0;
        std::optional<std::u16string> text;
        bool read = false;
        switch ((pattern >> (step % 4 * 2)) & 3) {
        case 0: read = reader.U32(word); break;
        case 1: read = reader.I32(signedWord); break;
        case 2: read = reader.U64(wide); break;
        default:
            read = reader.String(text);
            if (read && text && text->size() * 2 > size) {
                std::abort(); // a string longer than its frame
            }
            break;
        }
        if (!read || reader.AtEnd()) {
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Hostwatch::ProcessTable processes;
    Hostwatch::SdiDocumentRegistry registry(processes);
    Hostwatch::SectionHolders sections(processes);
    const std::vector<uint8_t> input(data, data + size);
    const pid_t self = ::getpid();
    size_t offset = 0;
    uint32_t length = 0;
    for (Hostwatch::FrameStatus status;
         (status = Hostwatch::NextFrame(input, offset, length)) == Hostwatch::FrameStatus::kReady;) {
        const uint8_t* body = input.data() + offset + 4;
        const Hostwatch::RequestAnswer answer =
            Hostwatch::AnswerRequest(body, length, self, registry, sections, Hostwatch::Effects::kRegistryOnly);
        if (answer.fd >= 0 || answer.reply.size() < 8) {
            std::abort(); // no section is made here, and every reply holds its result
        }
        ReadFields(answer.reply.data() + 4, answer.reply.size() - 4, 0x1E);
        ReadFields(body, length, length > 0 ? body[0] : 0);
        offset += 4 + length;
    }
    if (registry.size() > Hostwatch::kMaxWindows || processes.size() > 1) {
        std::abort();
    }
    return 0;
}
