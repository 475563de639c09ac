#include "base/FileReaderLock.h"

#include "base/Core_Exception.h"

#include <algorithm>
#include <vector>

namespace Core {

namespace {

// The writer locks the calling thread is counted as a reader under, once per
// entry that was counted.
thread_local std::vector<const FileWriterLock*> t_readingUnder;

bool IsReadingUnder(const FileWriterLock* lock)
{
    return std::find(t_readingUnder.begin(), t_readingUnder.end(), lock) != t_readingUnder.end();
}

void LeaveReadingUnder(const FileWriterLock* lock)
{
    auto it = std::find(t_readingUnder.begin(), t_readingUnder.end(), lock);
    if (it != t_readingUnder.end())
        t_readingUnder.erase(it);
}

// A thread counted as a reader would wait for itself: the readers as a group
// hold the lock until the last of them leaves.
[[noreturn]] void RefuseWriterWhileReading()
{
    CORE_THROW(CFile_Exception, ECE_FileAccessFailed,
        "File is blocked for reading: this thread reads the file and cannot change it before it stops reading");
}

} // namespace

void FileWriterLock::Lock()
{
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [this] { return !held_; });
    held_ = true;
}

bool FileWriterLock::TryLock()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_)
        return false;
    held_ = true;
    return true;
}

void FileWriterLock::Unlock()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    freed_.notify_one();
}

void FileWriterLock::LockExclusive()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (held_ && owner_ == std::this_thread::get_id()) {
        ++ownerDepth_;
        return;
    }
    if (IsReadingUnder(this))
        RefuseWriterWhileReading();
    freed_.wait(lock, [this] { return !held_; });
    held_ = true;
    owner_ = std::this_thread::get_id();
    ownerDepth_ = 1;
}

void FileWriterLock::UnlockExclusive()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!held_ || owner_ != std::this_thread::get_id() || --ownerDepth_ > 0)
            return;
        owner_ = std::thread::id();
        held_ = false;
    }
    freed_.notify_one();
}

bool FileWriterLock::HeldByThisThread() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return held_ && owner_ == std::this_thread::get_id();
}

bool FileWriterLock::IsHeld() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

void FileReaderLock::LockRead()
{
    // The writer reads what it changes; nobody else reads meanwhile.
    if (writer_ && writer_->HeldByThisThread())
        return;
    if (writer_)
        t_readingUnder.push_back(writer_);
    std::unique_lock<std::mutex> lock(countMutex_);
    ++readers_;
    if (groupHolds_)
        return;
    if (readers_ > 1) {
        // Another reader is taking the writer lock for the group.
        groupReady_.wait(lock, [this] { return groupHolds_; });
        return;
    }
    // First reader: wait for the writer lock without blocking the count.
    lock.unlock();
    if (writer_)
        writer_->Lock();
    lock.lock();
    groupHolds_ = true;
    lock.unlock();
    groupReady_.notify_all();
}

void FileReaderLock::UnlockRead()
{
    if (writer_ && writer_->HeldByThisThread())
        return;
    LeaveReadingUnder(writer_);
    std::lock_guard<std::mutex> lock(countMutex_);
    if (readers_ <= 0)
        return;
    if (--readers_ > 0)
        return;
    groupHolds_ = false;
    if (writer_)
        writer_->Unlock();
}

int FileReaderLock::ReaderCount() const
{
    std::lock_guard<std::mutex> lock(countMutex_);
    return readers_;
}

} // namespace Core
