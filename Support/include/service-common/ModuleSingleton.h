// A module singleton made on first use and destroyed at module exit. A use
// after the exit raises std::logic_error "Dead Reference Detected" once (a
// caller running during the exit learns that the module is going away); the
// use after that makes a fresh object.
#pragma once
#include <mutex>
#include <stdexcept>

namespace SODetails {

template <class T>
class ModuleSingleton {
public:
    constexpr ModuleSingleton() = default;
    ModuleSingleton(const ModuleSingleton&) = delete;
    ModuleSingleton& operator=(const ModuleSingleton&) = delete;

    ~ModuleSingleton()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        delete object_;
        object_ = nullptr;
        destroyed_ = true;
    }

    T& Instance()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (destroyed_) {
            destroyed_ = false;
            throw std::logic_error("Dead Reference Detected");
        }
        if (object_ == nullptr) {
            object_ = new T();
        }
        return *object_;
    }

private:
    std::mutex mutex_;
    T* object_ = nullptr;
    bool destroyed_ = false;
};

} // namespace SODetails
