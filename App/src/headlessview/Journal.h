// The record of what the headless user interface shows: one line per effect
// (a scroll, a menu, a question, a log line ...), handed to the sink that
// the driving program names, and the answer it gives to questions.
#pragma once
#include <cstdint>
#include <string>

namespace headlessview {

using JournalSink = void (*)(const char* line, void* context);

void SetJournalSink(JournalSink sink, void* context);
void Journal(const std::string& line);
void SetAnswer(bool yes);
bool Answer();

// A number with two decimals, as the journal writes coordinates.
std::string Fixed2(double value);

} // namespace headlessview
