// Times the content-stream parser against `mutool trace` on one file, in one
// run: every page's content is read and decoded first (not timed), then
// parsed into a counting adaptor; mutool trace (which also interprets fonts
// and images) runs over the same file with its output thrown away. Prints
// the best of several runs of each and their ratio.
//   content_bench [FILE] [RUNS]
// FILE defaults to R's reference manual (Debian's r-doc-pdf).
#include "content_trace.h"

#include "content/ContentBytes.h"
#include "content/ContentStreamLexer.h"
#include "content/ContentStreamParser.h"
#include "content/ContentStreamException.h"
#include "base/CoreStrings.h"
#include "document/Document.h"
#include "pages/PDFPage.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class BenchDocument : public Core::Document {
public:
    bool Authenticate() override { return GetFile().Authenticate(u""); }
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs mutool trace over the file with stdout and stderr on /dev/null.
double TimeMutool(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(127);
        execlp("mutool", "mutool", "trace", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "mutool trace failed\n");
        std::exit(1);
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "/usr/share/R/doc/manual/fullrefman.pdf";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    BenchDocument document;
    if (!document.Load(Core::Utf8ToWString(path), {}, nullptr)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<std::string> contents;
    size_t bytes = 0;
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        const Core::PDFPage& page = *document.GetPageWithoutLoad(i)->GetPageObject();
        contents.push_back(Core::ReadContentBytes(page.GetContents(), document.GetFile()));
        bytes += contents.back().size();
    }

    pdfprobe::ContentTrace counter(false, false);
    double parser = 1e9;
    for (int run = 0; run < runs; ++run) {
        counter.Clear();
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& content : contents) {
            try {
                Core::ParseContentStream(std::make_shared<Core::MemoryContentStream>(content), counter);
            } catch (const ContentStream::Exception&) {
            }
        }
        parser = std::min(parser, Seconds(std::chrono::steady_clock::now() - start));
    }
    double mutool = 1e9;
    for (int run = 0; run < runs; ++run)
        mutool = std::min(mutool, TimeMutool(path));

    std::printf("file            %s\n", path.c_str());
    std::printf("pages           %zu (%.1f MB of content, %zu operator calls)\n", contents.size(), bytes / 1e6,
        counter.GetCount());
    std::printf("parser          %.3f s\n", parser);
    std::printf("mutool trace    %.3f s\n", mutool);
    std::printf("ratio           %.3f (target: at most 0.25)\n", parser / mutool);
    return 0;
}
