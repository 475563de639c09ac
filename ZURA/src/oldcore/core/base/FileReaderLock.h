// The file's reader lock and the writer lock it holds for its readers.
//
// Readers of a PDF file (object resolution, stream reads, the page loader)
// share the file; writers (a save replacing the file on disk) exclude them.
// The first reader to come in takes the document's writer lock on behalf of
// all readers, the last one to leave releases it. Because the last reader may
// run on another thread than the first, the writer lock is a binary semaphore
// rather than an owner-released mutex.
//
// A writer that changes objects (a page edit, the replacing of the file by a
// save) takes the lock exclusively, as its owner: the reads it makes itself
// meanwhile pass without waiting, and it may take the lock again inside.
// A thread counted as a reader cannot become the writer (it would wait for
// itself forever): asking is refused with CFile_Exception ECE_FileAccessFailed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Core {

// A binary semaphore: Lock waits until the lock is free and takes it; Unlock
// frees it and may be called from any thread. LockExclusive and
// UnlockExclusive take and free it for the calling thread as its owner,
// re-entrantly.
class FileWriterLock {
public:
    FileWriterLock() = default;
    FileWriterLock(const FileWriterLock&) = delete;
    FileWriterLock& operator=(const FileWriterLock&) = delete;

    void Lock();
    bool TryLock();
    void Unlock();
    // Raises CFile_Exception ECE_FileAccessFailed when the calling thread is counted as a
    // reader under this lock and does not own it already.
    void LockExclusive();
    void UnlockExclusive();
    bool HeldByThisThread() const;
    // Whether anyone holds the lock (a writer, or the readers as a group):
    // for checks that a change is made under it.
    bool IsHeld() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    bool held_ = false;
    std::thread::id owner_;
    int ownerDepth_ = 0;
};

// Counts readers; the group holds the writer lock while at least one reader
// is inside. A reader entering while the first one still waits for the
// writer lock waits too, so no reader ever runs while a writer holds it.
// Re-entrant: a thread already counted as a reader may enter again.
class FileReaderLock {
public:
    explicit FileReaderLock(FileWriterLock* writer) : writer_(writer) {}
    FileReaderLock(const FileReaderLock&) = delete;
    FileReaderLock& operator=(const FileReaderLock&) = delete;

    void LockRead();
    void UnlockRead();
    int ReaderCount() const;
    FileWriterLock* GetWriterLock() const { return writer_; }

private:
    FileWriterLock* writer_;
    mutable std::mutex countMutex_;
    std::condition_variable groupReady_;
    int readers_ = 0;
    bool groupHolds_ = false;
};

// Holds a lock for a scope: Enter in the constructor, Leave in the destructor.
template <class Lockable, void (Lockable::*Enter)(), void (Lockable::*Leave)()>
class ScopedLock {
public:
    explicit ScopedLock(Lockable& lock) : lock_(lock) { (lock_.*Enter)(); }
    ~ScopedLock() { (lock_.*Leave)(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& lock_;
};

// Scoped reader: enters in the constructor, leaves in the destructor.
template <class Lockable>
using ReadLockGuard = ScopedLock<Lockable, &Lockable::LockRead, &Lockable::UnlockRead>;

// Scoped writer: takes the writer lock exclusively in the constructor, frees
// it in the destructor. A thread that is counted as a reader is refused
// (CFile_Exception ECE_FileAccessFailed) instead of waiting for itself; taken before the
// page-list lock.
using WriteLockGuard = ScopedLock<FileWriterLock, &FileWriterLock::LockExclusive, &FileWriterLock::UnlockExclusive>;

// Scoped writer over a lock that may be absent (objects of no document):
// with a null lock it does nothing.
class OptionalWriteLockGuard {
public:
    explicit OptionalWriteLockGuard(FileWriterLock* lock) : lock_(lock)
    {
        if (lock_)
            lock_->LockExclusive();
    }
    ~OptionalWriteLockGuard()
    {
        if (lock_)
            lock_->UnlockExclusive();
    }
    OptionalWriteLockGuard(const OptionalWriteLockGuard&) = delete;
    OptionalWriteLockGuard& operator=(const OptionalWriteLockGuard&) = delete;

private:
    FileWriterLock* lock_;
};

} // namespace Core
