// Times Flate decoding of every page's content on one thread and on several,
// in one run, to show that decoders on different threads do not wait for
// each other. Two measures:
//   filter    the raw bytes of every Flate content stream are read from the
//             file first (not timed); the threads then only inflate them;
//   document  the threads decode the pages' contents through the document
//             (object lookup, file reads and the filter chain), as the page
//             loader's threads do.
// Each is the best of several runs; pages are handed out one at a time.
//   flate_threads_bench [FILE] [THREADS] [RUNS]
// FILE defaults to R's reference manual (Debian's r-doc-pdf), THREADS to 4,
// RUNS to 5.
#include "base/CoreStrings.h"
#include "content/ContentBytes.h"
#include "cos/PDFObject.h"
#include "document/Document.h"
#include "streams/FilterChain.h"
#include "filters/Flate_Filter.h"
#include "pages/PDFPage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class BenchDocument : public Core::Document {
public:
    bool Authenticate() override { return GetFile().Authenticate(u""); }
};

// Runs work(i) for every i below count on the given number of threads and
// returns the seconds it took.
double TimeOnThreads(int threads, std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        });
    }
    for (auto& thread : pool)
        thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(int runs, int threads, std::size_t count, const std::function<void(std::size_t)>& work)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, TimeOnThreads(threads, count, work));
    return best;
}

// The content streams of a page, each resolved.
std::vector<Core::PDFObjectStream*> ContentStreams(Core::PDFObject* contents, Core::IPDFFile& file)
{
    std::vector<Core::PDFObjectStream*> streams;
    Core::PDFObject* resolved = Core::ResolveObject(contents, &file);
    if (auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(resolved)) {
        streams.push_back(stream);
    } else if (auto* array = Core::PDFObjectCast<Core::PDFObjectArray>(resolved)) {
        for (size_t i = 0; i < array->GetCount(); ++i) {
            if (auto* part = Core::PDFObjectCast<Core::PDFObjectStream>(Core::ResolveObject(array->Get(i), &file)))
                streams.push_back(part);
        }
    }
    return streams;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "/usr/share/R/doc/manual/fullrefman.pdf";
    const int threads = argc > 2 ? std::max(2, std::atoi(argv[2])) : 4;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BenchDocument document;
    if (bytes.empty() || !document.Load(Core::Utf8ToWString(path), {}, nullptr)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    Core::PDFFile& file = document.GetFile();
    const std::size_t pages = static_cast<std::size_t>(document.GetPageCount());

    // The raw bytes of every content stream with Flate as its only filter.
    std::vector<std::string> raw;
    std::size_t rawBytes = 0;
    for (std::size_t i = 0; i < pages; ++i) {
        const Core::PDFPage& page = *document.GetPageWithoutLoad(static_cast<int32_t>(i))->GetPageObject();
        for (Core::PDFObjectStream* stream : ContentStreams(page.GetContents(), file)) {
            const auto offset = static_cast<std::size_t>(stream->GetDataOffset());
            const auto length = static_cast<std::size_t>(std::max(stream->GetDeclaredLength(), 0));
            if (!Core::HasSingleFilter(*stream, &file, "FlateDecode") || offset + length > bytes.size())
                continue;
            raw.push_back(bytes.substr(offset, length));
            rawBytes += length;
        }
    }
    std::atomic<std::size_t> decoded{0};
    const auto inflate = [&](std::size_t i) {
        Core::CFlate_Filter filter;
        std::uint8_t* out = nullptr;
        std::int32_t length = 0;
        filter.DecodeBytes(reinterpret_cast<const std::uint8_t*>(raw[i].data()),
            static_cast<std::int32_t>(raw[i].size()), out, length);
        delete[] out;
        decoded += static_cast<std::size_t>(std::max(length, 0));
    };
    const auto throughDocument = [&](std::size_t i) {
        const Core::PDFPage& page = *document.GetPageWithoutLoad(static_cast<int32_t>(i))->GetPageObject();
        try {
            decoded += Core::ReadContentBytes(page.GetContents(), file).size();
        } catch (const std::runtime_error&) {
        }
    };

    const double filterOne = Best(runs, 1, raw.size(), inflate);
    const std::size_t filterBytes = decoded.exchange(0) / static_cast<std::size_t>(runs);
    const double filterMany = Best(runs, threads, raw.size(), inflate);
    decoded = 0;
    const double documentOne = Best(runs, 1, pages, throughDocument);
    const double documentMany = Best(runs, threads, pages, throughDocument);

    std::printf("file              %s\n", path.c_str());
    std::printf("pages             %zu (%zu Flate content streams, %.1f MB raw, %.1f MB decoded)\n", pages, raw.size(),
        rawBytes / 1e6, filterBytes / 1e6);
    std::printf("hardware threads  %u\n", std::thread::hardware_concurrency());
    std::printf("filter   1 thread   %.3f s\n", filterOne);
    std::printf("filter   %d threads  %.3f s  (speed-up %.2f)\n", threads, filterMany, filterOne / filterMany);
    std::printf("document 1 thread   %.3f s\n", documentOne);
    std::printf("document %d threads  %.3f s  (speed-up %.2f)\n", threads, documentMany, documentOne / documentMany);
    return 0;
}
