/*
 * Keeps the open forms as a stack: Enter tests for a repeat, the nesting and the uses left before
 * it pushes, and Leave pops without refunding the use.
 */
#include "graphics/FormBudget.h"

#include <algorithm>

namespace Core {

bool FormBudget::Enter(const void* form)
{
    if (form == nullptr || std::find(open_.begin(), open_.end(), form) != open_.end())
        return false;
    if (static_cast<int>(open_.size()) >= nesting_)
        return false;
    if (usesLeft_ <= 0) {
        exhausted_ = true;
        return false;
    }
    --usesLeft_;
    open_.push_back(form);
    return true;
}

void FormBudget::Leave()
{
    if (!open_.empty())
        open_.pop_back();
}

} // namespace Core
