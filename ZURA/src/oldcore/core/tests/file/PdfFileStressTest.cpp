// The file's reader lock and object resolution under many threads (also run
// under ThreadSanitizer).
#include "base/Core_Exception.h"
#include "base/FileReaderLock.h"
#include "file/PDF_Xref_Table.h"
#include "file/PDFFile.h"
#include "cos/PDFObject.h"
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Runs a file's reader and writer locks, then its object lookup, from several threads at once. The
// lock tests build a FileReaderLock over a FileWriterLock, so that readers as a group hold the
// writer lock from the first entry to the last exit, and check who gets in, who waits and who is
// refused. Threads report to each other through atomics and are joined before the final state is
// checked. The last test shares one loaded PDFFile between six threads and compares the object
// pointers they were given.
TEST(FileReaderLock, LastReaderReleasesTheWriterLockOnAnyThread)
{
    Core::FileWriterLock writer;
    Core::FileReaderLock readers(&writer);
    std::thread first([&] { readers.LockRead(); });
    first.join();
    EXPECT_FALSE(writer.TryLock()) << "the first reader took the writer lock for the group";
    std::thread second([&] { readers.LockRead(); });
    second.join();
    // This thread never called LockRead: it gives back one of the two entries, so one remains and
    // the writer lock must stay taken.
    readers.UnlockRead();
    EXPECT_FALSE(writer.TryLock());
    std::thread last([&] { readers.UnlockRead(); });
    last.join();
    EXPECT_TRUE(writer.TryLock()) << "released by a thread that never took it";
    writer.Unlock();
}

TEST(FileReaderLock, ReadersAndWritersExcludeEachOther)
{
    Core::FileWriterLock writer;
    Core::FileReaderLock readers(&writer);
    std::atomic<int> readersInside{0};
    std::atomic<bool> writerInside{false};
    std::atomic<int> violations{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                readers.LockRead();
                // Raised after the lock is taken and lowered before it is released, so a nonzero
                // count seen by the writer proves an overlap. The writer's flag follows the same
                // order.
                ++readersInside;
                if (writerInside)
                    ++violations;
                --readersInside;
                readers.UnlockRead();
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
            writer.Lock();
            writerInside = true;
            if (readersInside != 0)
                ++violations;
            writerInside = false;
            writer.Unlock();
        }
    });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(readers.ReaderCount(), 0);
}

// A writer that holds the lock exclusively reads what it changes without
// waiting for itself, may take the lock again inside, and keeps every other
// reader out until it lets go.
TEST(FileReaderLock, ExclusiveWriterReadsAndKeepsOthersOut)
{
    Core::FileWriterLock writer;
    Core::FileReaderLock readers(&writer);
    std::atomic<bool> otherInside{false};
    std::thread other;
    {
        Core::WriteLockGuard outer(writer);
        {
            Core::WriteLockGuard inner(writer);
            readers.LockRead();
            readers.UnlockRead();
        }
        EXPECT_TRUE(writer.HeldByThisThread()) << "the inner guard left the outer one holding";
        EXPECT_EQ(readers.ReaderCount(), 0);
        // Started while the outer guard still holds, and joined only after that scope closes: a
        // join inside it would wait for a reader that cannot get in.
        other = std::thread([&] {
            readers.LockRead();
            otherInside = true;
            readers.UnlockRead();
        });
        // A slow start of the other thread can only hide a fault here, not make a correct lock
        // fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(otherInside.load()) << "a reader came in while the writer held the lock";
    }
    other.join();
    EXPECT_TRUE(otherInside.load());
    EXPECT_FALSE(writer.IsHeld());
}

// A reader asking for the exclusive lock would wait for itself forever: it
// is refused at once, and the lock works as before once it stops reading.
// A writer that reads inside its own hold is not a reader and may ask again.
TEST(FileReaderLock, ReaderAskingForTheWriterLockIsRefused)
{
    Core::FileWriterLock writer;
    Core::FileReaderLock readers(&writer);
    readers.LockRead();
    readers.LockRead();
    try {
        Core::WriteLockGuard refused(writer);
        ADD_FAILURE() << "the reader was given the writer lock";
    } catch (const Core::CFile_Exception& error) {
        EXPECT_EQ(error.GetCode(), Core::ECE_FileAccessFailed);
    }
    readers.UnlockRead();
    EXPECT_THROW({ Core::WriteLockGuard again(writer); }, Core::CFile_Exception)
        << "still a reader after one of two entries";
    readers.UnlockRead();
    EXPECT_EQ(readers.ReaderCount(), 0);
    {
        Core::WriteLockGuard outer(writer);
        readers.LockRead();
        // Asked for while this thread's read entry is still open, which is the case that must not
        // be refused under its own exclusive hold.
        Core::WriteLockGuard inner(writer);
        readers.UnlockRead();
    }
    EXPECT_FALSE(writer.IsHeld());
    // Another thread's reading does not refuse this one: it waits its turn.
    std::atomic<bool> reading{false};
    std::atomic<bool> release{false};
    std::thread other([&] {
        readers.LockRead();
        reading = true;
        while (!release)
            std::this_thread::yield();
        readers.UnlockRead();
    });
    // Without this wait the writing thread could take the lock before the reader does, and the
    // check below would fail on a correct lock.
    while (!reading)
        std::this_thread::yield();
    std::atomic<bool> written{false};
    std::thread writing([&] {
        Core::WriteLockGuard after(writer);
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written.load()) << "the writer came in while another thread read";
    // Must come before the joins: the reader spins until it is set, and the writer waits for that
    // reader.
    release = true;
    writing.join();
    other.join();
    EXPECT_TRUE(written.load());
}

TEST(PDFFileStress, ConcurrentResolutionParsesEachObjectOnce)
{
    loadertest::TempDir dir;
    loadertest::ClassicFile classic;
    classic.objects.push_back({1, "<< /Type /Catalog >>"});
    for (int n = 2; n < 200; ++n)
        classic.objects.push_back({n, "<< /N " + std::to_string(n) + " /Data (" + std::string(50, 'x') + ") >>"});
    classic.objects.push_back({200, "<< /Length 5 >>\nstream\nhello\nendstream"});
    Core::PDFFile file;
    file.Load(dir.Write("threads.pdf", classic.Build()), nullptr);

    std::vector<std::vector<Core::PDFObject*>> seen(6);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t n = 1; n <= 200; ++n) {
                // Odd threads walk down (n = 1 gives 200, n = 200 gives 1) while even ones walk
                // up, so lookups meet in different orders.
                const uint32_t number = t % 2 ? 201 - n : n;
                Core::PDFObject* value = file.LoadObjByRef(Core::PDFObjectReference(number, 0));
                // Decoding a shared stream is serialised by the file.
                if (auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(value)) {
                    EXPECT_TRUE(file.Decode_Stream(*stream));
                }
                seen[t].push_back(value);
            }
            // Puts the downward results back in ascending order, so index i holds object i + 1 for
            // every thread.
            if (t % 2)
                std::reverse(seen[t].begin(), seen[t].end());
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Compares addresses, not contents: a second parse that handed out another copy would show up
    // as a difference.
    for (size_t t = 1; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], seen[0]);
    // Index 1 is object 2. If every lookup had failed, the lists would all hold the shared null
    // and still be equal.
    EXPECT_NE(seen[0][1], Core::SharedNullObject());
}
