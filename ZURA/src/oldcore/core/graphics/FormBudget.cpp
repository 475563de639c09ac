#include "graphics/FormBudget.h"

#include <algorithm>

namespace Core {

bool FormBudget::Enter(const void* form)
{
    if (form == nullptr || std::find(m_open.begin(), m_open.end(), form) != m_open.end())
        return false;
    if (static_cast<int>(m_open.size()) >= m_nesting)
        return false;
    if (m_usesLeft <= 0) {
        m_exhausted = true;
        return false;
    }
    --m_usesLeft;
    m_open.push_back(form);
    return true;
}

void FormBudget::Leave()
{
    if (!m_open.empty())
        m_open.pop_back();
}

} // namespace Core
