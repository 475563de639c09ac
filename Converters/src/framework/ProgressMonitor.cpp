/*
 * Passes progress calls on to a table of optional callbacks, with the stored context first; when
 * the table or the entry is null the call does nothing, and IsCancelled then answers false.
 */
#include "converter/ProgressMonitor.h"

namespace SL {

void ProgressMonitor::Begin() const
{
    if (table_ && table_->Begin)
        table_->Begin(context_);
}

void ProgressMonitor::End(int32_t result) const
{
    if (table_ && table_->End)
        table_->End(context_, result);
}

void ProgressMonitor::SetRange(int32_t minimum, int32_t maximum) const
{
    if (table_ && table_->SetRange)
        table_->SetRange(context_, minimum, maximum);
}

void ProgressMonitor::SetPercent(int32_t percent) const
{
    if (table_ && table_->SetPercent)
        table_->SetPercent(context_, percent);
}

bool ProgressMonitor::IsCancelled() const
{
    return table_ && table_->IsCancelled && table_->IsCancelled(context_) != 0;
}

} // namespace SL
