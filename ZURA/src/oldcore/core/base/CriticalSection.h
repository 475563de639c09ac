// The owned critical section of the document, file and page code and its
// scoped lock. A critical section may be entered again by the thread that
// holds it.
#pragma once

#include <memory>
#include <mutex>

namespace Core {

class CriticalSection {
public:
    CriticalSection() : m_mutex(std::make_unique<std::recursive_mutex>()) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_mutex->lock(); }
    void Leave() { m_mutex->unlock(); }

private:
    std::unique_ptr<std::recursive_mutex> m_mutex;
};

// Enters the section on construction and leaves it on destruction or on an
// earlier Release (after which the destructor does nothing).
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection* section) : m_section(section)
    {
        if (m_section)
            m_section->Enter();
    }
    ~CriticalSectionLock() { Release(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    void Release()
    {
        if (m_section)
            m_section->Leave();
        m_section = nullptr;
    }

private:
    CriticalSection* m_section;
};

} // namespace Core
