// Times the image codec glue against the libraries' own tools on the same
// files, in one run: a JPEG decoded through the glue next to `djpeg`, a
// JPEG 2000 file next to `opj_decompress` (which also writes its PPM to a
// temporary file). Prints the best of several runs of each and their ratio.
//   image_codecs_bench FILE... [--runs N]
// bench/image_codecs_bench.sh makes a 24-megapixel JPEG and a 10-megapixel
// JPEG 2000 file and runs this on them.
#include "filters/ImageCodecs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs a tool with stdout and stderr on /dev/null; its wall time.
double TimeTool(const std::vector<std::string>& argv)
{
    // The child would otherwise write out a copy of what stdout still holds.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            files.push_back(arg);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: image_codecs_bench FILE... [--runs N]\n");
        return 2;
    }
    char scratch[] = "/tmp/image-bench-XXXXXX";
    if (!mkdtemp(scratch))
        return 1;
    const std::string output = std::string(scratch) + "/out.ppm";
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool jpeg = data.size() > 2 && data[0] == 0xFF && data[1] == 0xD8;
        double ours = 1e9, theirs = 1e9;
        int32_t length = 0;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            uint8_t* out = nullptr;
            if (!Core::DecodeImageCodestream(data.data(), int32_t(data.size()), out, length, nullptr)) {
                std::fprintf(stderr, "%s: the glue cannot decode it\n", path.c_str());
                return 1;
            }
            std::unique_ptr<uint8_t[]> owner(out);
            ours = std::min(ours, Seconds(std::chrono::steady_clock::now() - start));
            theirs = std::min(theirs,
                jpeg ? TimeTool({"djpeg", "-outfile", "/dev/null", path})
                     : TimeTool({"opj_decompress", "-i", path, "-o", output}));
        }
        std::printf("%s: %d bytes decoded; glue %.3f s, %s %.3f s, ratio %.2f\n", path.c_str(), length, ours,
            jpeg ? "djpeg" : "opj_decompress", theirs, ours / theirs);
    }
    std::remove(output.c_str());
    rmdir(scratch);
    return 0;
}
