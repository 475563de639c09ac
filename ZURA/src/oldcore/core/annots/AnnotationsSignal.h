// Core::AnnotationsSignal: a notification without arguments that the page's
// annotation manager offers (links or markups inserted or removed). The
// slots run in the order they were connected, on the thread that fires it,
// outside the signal's own lock, so a slot may connect another.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Core {

class AnnotationsSignal {
public:
    void Connect(std::function<void()> slot)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.push_back(std::move(slot));
    }

    void Fire()
    {
        std::vector<std::function<void()>> slots;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots = slots_;
        }
        for (const auto& slot : slots)
            slot();
    }

    void DisconnectAll()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> slots_;
};

} // namespace Core
