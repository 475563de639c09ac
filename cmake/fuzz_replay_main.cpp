// Replays a fuzz corpus through a fuzz target without libFuzzer: every file
// named on the command line, or found in a folder named there, is fed once.
// A named path that does not exist, a folder without files or an unreadable
// file fails the replay: a lost corpus must not pass as a clean run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static bool RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

// The number of inputs replayed from one argument; -1 when it names nothing
// to replay.
static long ReplayArgument(const std::filesystem::path& arg)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(arg, error))
        return RunFile(arg) ? 1 : -1;
    if (!std::filesystem::is_directory(arg, error)) {
        std::fprintf(stderr, "no corpus at %s\n", arg.c_str());
        return -1;
    }
    long count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
        if (!entry.is_regular_file())
            continue;
        if (!RunFile(entry.path()))
            return -1;
        ++count;
    }
    if (count == 0) {
        std::fprintf(stderr, "the corpus folder %s holds no inputs\n", arg.c_str());
        return -1;
    }
    return count;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER-OR-FILE...\n", argv[0]);
        return 2;
    }
    long total = 0;
    for (int i = 1; i < argc; ++i) {
        const long count = ReplayArgument(argv[i]);
        if (count < 0)
            return 1;
        total += count;
    }
    std::printf("replayed %ld inputs\n", total);
    return 0;
}
