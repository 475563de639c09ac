/*
 * Turns whatever a reader supplies into one raw deflate stream and hands it to a writer piece by
 * piece. The constructor sets up the zlib stream once, and each Compress resets it before pumping
 * data through the two buffers in State. A failure of zlib leaves a message, while a failing
 * reader or writer gives false with the message empty, so the caller can tell them apart.
 */
#include "Deflate.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace Common::ZIP {

namespace {

// The level zip's own default (-8 in Info-ZIP's terms) and zlib's window:
// sizes as `zip -8` writes them.
constexpr int kLevel = 8;
constexpr int kRawWindowBits = -15; // negative: raw deflate, no zlib header or trailer
constexpr int kMemoryLevel = 8;
constexpr size_t kBufferSize = 16 * 1024;

} // namespace

struct Deflater::State {
    z_stream stream{};
    bool ready = false;
    uint64_t compressed = 0;
    std::string message;
    std::vector<uint8_t> input = std::vector<uint8_t>(kBufferSize);
    std::vector<uint8_t> output = std::vector<uint8_t>(kBufferSize);
};

Deflater::Deflater() : state_(std::make_unique<State>())
{
    State& state = *state_;
    state.ready =
        deflateInit2(&state.stream, kLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!state.ready)
        state.message = "zlib's compressor cannot be set up";
}

Deflater::~Deflater()
{
    if (state_->ready)
        deflateEnd(&state_->stream);
}

bool Deflater::Compress(const Reader& read, const Writer& write)
{
    State& state = *state_;
    state.compressed = 0;
    // Returns before the message is cleared, so the constructor's set-up failure stays readable.
    if (!state.ready)
        return false;
    state.message.clear();
    // One state for every entry of an archive: reset, not rebuilt.
    if (deflateReset(&state.stream) != Z_OK) {
        state.message = "zlib's compressor cannot be reset";
        return false;
    }
    z_stream& z = state.stream;
    int flush = Z_NO_FLUSH;
    do {
        const size_t got = read(state.input.data(), state.input.size());
        if (got == SIZE_MAX)
            return false;
        // An empty read still needs a deflate round: Z_FINISH makes zlib emit what it holds back
        // and the final block.
        flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = state.input.data();
        z.avail_in = static_cast<uInt>(got);
        // A full output buffer may mean more is pending, so 40000 bytes leave as 16384, 16384 and
        // 7232. After an exactly full buffer the extra round may produce nothing, hence the test
        // before write.
        do {
            z.next_out = state.output.data();
            z.avail_out = static_cast<uInt>(state.output.size());
            const int result = deflate(&z, flush);
            if (result == Z_STREAM_ERROR) {
                state.message = "zlib's compressor failed";
                return false;
            }
            const size_t produced = state.output.size() - z.avail_out;
            if (produced > 0 && !write(state.output.data(), produced))
                return false;
            state.compressed += produced;
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    return true;
}

uint64_t Deflater::CompressedSize() const
{
    return state_->compressed;
}

const std::string& Deflater::Message() const
{
    return state_->message;
}

} // namespace Common::ZIP
