// The file's reader lock and the writer lock it holds for its readers.
//
// Readers of a PDF file (object resolution, stream reads, the page loader)
// share the file; writers (a save replacing the file on disk) exclude them.
// The first reader to come in takes the document's writer lock on behalf of
// all readers, the last one to leave releases it. Because the last reader may
// run on another thread than the first, the writer lock is a binary semaphore
// rather than an owner-released mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Core {

// A binary semaphore: Lock waits until the lock is free and takes it; Unlock
// frees it and may be called from any thread.
class FileWriterLock {
public:
    FileWriterLock() = default;
    FileWriterLock(const FileWriterLock&) = delete;
    FileWriterLock& operator=(const FileWriterLock&) = delete;

    void Lock();
    bool TryLock();
    void Unlock();

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    bool m_held = false;
};

// Counts readers; the group holds the writer lock while at least one reader
// is inside. A reader entering while the first one still waits for the
// writer lock waits too, so no reader ever runs while a writer holds it.
// Re-entrant: a thread already counted as a reader may enter again.
class FileReaderLock {
public:
    explicit FileReaderLock(FileWriterLock* writer) : m_writer(writer) {}
    FileReaderLock(const FileReaderLock&) = delete;
    FileReaderLock& operator=(const FileReaderLock&) = delete;

    void LockRead();
    void UnlockRead();
    int ReaderCount() const;

private:
    FileWriterLock* m_writer;
    mutable std::mutex m_countMutex;
    std::condition_variable m_groupReady;
    int m_readers = 0;
    bool m_groupHolds = false;
};

// Scoped reader: enters in the constructor, leaves in the destructor.
template <class Lockable>
class ReadLockGuard {
public:
    explicit ReadLockGuard(Lockable& lock) : m_lock(lock) { m_lock.LockRead(); }
    ~ReadLockGuard() { m_lock.UnlockRead(); }
    ReadLockGuard(const ReadLockGuard&) = delete;
    ReadLockGuard& operator=(const ReadLockGuard&) = delete;

private:
    Lockable& m_lock;
};

} // namespace Core
