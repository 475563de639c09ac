#include "converter/ProgressMonitor.h"

namespace SL {

void ProgressMonitor::Begin() const
{
    if (m_table && m_table->Begin)
        m_table->Begin(m_context);
}

void ProgressMonitor::End(int32_t result) const
{
    if (m_table && m_table->End)
        m_table->End(m_context, result);
}

void ProgressMonitor::SetRange(int32_t minimum, int32_t maximum) const
{
    if (m_table && m_table->SetRange)
        m_table->SetRange(m_context, minimum, maximum);
}

void ProgressMonitor::SetPercent(int32_t percent) const
{
    if (m_table && m_table->SetPercent)
        m_table->SetPercent(m_context, percent);
}

bool ProgressMonitor::IsCancelled() const
{
    return m_table && m_table->IsCancelled && m_table->IsCancelled(m_context) != 0;
}

} // namespace SL
