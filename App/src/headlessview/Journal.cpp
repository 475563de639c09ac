#include "Journal.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace headlessview {
namespace {

// The module's one journal: the host, the views and the logger of a
// process write to the same record, from any thread.
struct JournalState {
    std::mutex mutex;
    JournalSink sink = nullptr;
    void* context = nullptr;
    bool answer = false;
};

JournalState& State()
{
    static JournalState state;
    return state;
}

} // namespace

void SetJournalSink(JournalSink sink, void* context)
{
    JournalState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sink = sink;
    state.context = context;
}

void Journal(const std::string& line)
{
    JournalState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.sink != nullptr) {
        state.sink(line.c_str(), state.context);
    }
}

void SetAnswer(bool yes)
{
    JournalState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.answer = yes;
}

bool Answer()
{
    JournalState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.answer;
}

std::string Fixed2(double value)
{
    char text[64];
    // -0.00 reads as 0.00.
    const double rounded = std::round(value * 100.0) / 100.0;
    std::snprintf(text, sizeof text, "%.2f", rounded == 0 ? 0.0 : rounded);
    return text;
}

} // namespace headlessview
