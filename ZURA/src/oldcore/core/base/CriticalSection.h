// The owned critical section of the document, file and page code and its
// scoped lock. A critical section may be entered again by the thread that
// holds it.
#pragma once

#include <memory>
#include <mutex>

namespace Core {

class CriticalSection {
public:
    CriticalSection() : mutex_(std::make_unique<std::recursive_mutex>()) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mutex_->lock(); }
    void Leave() { mutex_->unlock(); }

private:
    std::unique_ptr<std::recursive_mutex> mutex_;
};

// Enters the section on construction and leaves it on destruction or on an
// earlier Release (after which the destructor does nothing).
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection* section) : section_(section)
    {
        if (section_)
            section_->Enter();
    }
    ~CriticalSectionLock() { Release(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    void Release()
    {
        if (section_)
            section_->Leave();
        section_ = nullptr;
    }

private:
    CriticalSection* section_;
};

} // namespace Core
