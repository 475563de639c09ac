// Several threads read one file at once, directly and through input
// buffers, while one thread appends to another file: every positioned read
// must see its own bytes.
#include "base/File.h"
#include "cos/InputBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TEST(FileStress, ConcurrentPositionedReads)
{
    const fs::path dir = fs::temp_directory_path() / ("zura_file_stress_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string data(200000, '\0');
    // The i * 31 part alone repeats every 256 bytes; adding i / 1000 shifts the values in each
    // further thousand, so most reads from a wrong offset show up.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 31 + i / 1000) & 0xFF);
    std::ofstream(dir / "data.bin", std::ios::binary) << data;

    Common::File file;
    const std::string path = (dir / "data.bin").string();
    ASSERT_TRUE(file.Open(std::u16string(path.begin(), path.end()), true));
    Common::File out;
    const std::string outPath = (dir / "out.bin").string();
    ASSERT_TRUE(out.Create(std::u16string(outPath.begin(), outPath.end())));

    std::atomic<int> mismatches {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            char chunk[512];
            for (int i = 0; i < 400; ++i) {
                // The modulus keeps offset + 512 inside the 200000 bytes, so a short read counts
                // as a mismatch. For i = 399 and t = 3 the sum 390216 wraps to 191216.
                const int64_t offset = (static_cast<int64_t>(i) * 977 + t * 131) % 199000;
                int32_t got = 0;
                if (!file.ReadAt(chunk, sizeof chunk, offset, got) || got != 512
                    || std::string(chunk, 512) != data.substr(static_cast<size_t>(offset), 512))
                    ++mismatches;
            }
        });
        threads.emplace_back([&, t] {
            Core::FileInputBuffer buffer(&file, t * 1000, 1000 + t);
            // The buffer starts at t * 1000, so the expected text is the rest of the data from
            // there.
            std::string got(data.size() - t * 1000, '\0');
            if (buffer.Read(got.data(), static_cast<int32_t>(got.size())) != static_cast<int32_t>(got.size())
                || got != data.substr(static_cast<size_t>(t) * 1000))
                ++mismatches;
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            // Held across all three calls so that they form one append; otherwise the copying
            // thread could move the position or size between them. The mutex is recursive, so
            // locking it again inside a call does not block this thread.
            std::lock_guard<std::recursive_mutex> lock(out.GetMutex());
            int64_t size = 0;
            out.GetSize(size);
            out.Seek(size);
            out.WriteAll("0123456789", 10);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i)
            out.CopyRangeFrom(0, file, 0, 10);
    });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    int64_t size = 0;
    ASSERT_TRUE(out.GetSize(size));
    // A copy that reaches the empty file first makes it 10 bytes long and the appends then end at
    // 2010; otherwise the copies overwrite appended bytes and the size stays 2000.
    EXPECT_GE(size, 2000);
    file.Close();
    out.Close();
    fs::remove_all(dir);
}
