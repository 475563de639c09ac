// SL::ProgressMonitor: the host's progress table and its context, called
// through one place that skips a null table or a null entry.
#pragma once

#include "converter/ConvertParameters.h"

namespace SL {

class ProgressMonitor {
public:
    ProgressMonitor(const Converter::ProgressCallbacks* table, void* context) : table_(table), context_(context) {}

    void Begin() const;
    void End(int32_t result) const;
    void SetRange(int32_t minimum, int32_t maximum) const;
    void SetPercent(int32_t percent) const;
    // False without a table or without its entry: nobody can cancel then.
    bool IsCancelled() const;

private:
    const Converter::ProgressCallbacks* table_;
    void* context_;
};

} // namespace SL
