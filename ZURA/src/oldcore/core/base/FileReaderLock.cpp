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
    std::unique_lock<std::mutex> lock(m_mutex);
    m_freed.wait(lock, [this] { return !m_held; });
    m_held = true;
}

bool FileWriterLock::TryLock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_held)
        return false;
    m_held = true;
    return true;
}

void FileWriterLock::Unlock()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
    }
    m_freed.notify_one();
}

void FileWriterLock::LockExclusive()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_held && m_owner == std::this_thread::get_id()) {
        ++m_ownerDepth;
        return;
    }
    if (IsReadingUnder(this))
        RefuseWriterWhileReading();
    m_freed.wait(lock, [this] { return !m_held; });
    m_held = true;
    m_owner = std::this_thread::get_id();
    m_ownerDepth = 1;
}

void FileWriterLock::UnlockExclusive()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_held || m_owner != std::this_thread::get_id() || --m_ownerDepth > 0)
            return;
        m_owner = std::thread::id();
        m_held = false;
    }
    m_freed.notify_one();
}

bool FileWriterLock::HeldByThisThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held && m_owner == std::this_thread::get_id();
}

bool FileWriterLock::IsHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

void FileReaderLock::LockRead()
{
    // The writer reads what it changes; nobody else reads meanwhile.
    if (m_writer && m_writer->HeldByThisThread())
        return;
    if (m_writer)
        t_readingUnder.push_back(m_writer);
    std::unique_lock<std::mutex> lock(m_countMutex);
    ++m_readers;
    if (m_groupHolds)
        return;
    if (m_readers > 1) {
        // Another reader is taking the writer lock for the group.
        m_groupReady.wait(lock, [this] { return m_groupHolds; });
        return;
    }
    // First reader: wait for the writer lock without blocking the count.
    lock.unlock();
    if (m_writer)
        m_writer->Lock();
    lock.lock();
    m_groupHolds = true;
    lock.unlock();
    m_groupReady.notify_all();
}

void FileReaderLock::UnlockRead()
{
    if (m_writer && m_writer->HeldByThisThread())
        return;
    LeaveReadingUnder(m_writer);
    std::lock_guard<std::mutex> lock(m_countMutex);
    if (m_readers <= 0)
        return;
    if (--m_readers > 0)
        return;
    m_groupHolds = false;
    if (m_writer)
        m_writer->Unlock();
}

int FileReaderLock::ReaderCount() const
{
    std::lock_guard<std::mutex> lock(m_countMutex);
    return m_readers;
}

} // namespace Core
