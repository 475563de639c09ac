// Core::FormBudget: what one walk of a page's content may spend on form
// XObjects. Nesting alone does not bound the work (forms that draw the next
// one twice are exponential in their depth), so every walker of forms
// (renderers, text and table extraction, search) opens forms through one
// budget per page: a form is entered only when it is not already open on
// the chain (a form that draws itself), the nesting allows it and uses are
// left. What was walked before the budget ran out stays.
#pragma once

#include "base/Limits.h"

#include <cstdint>
#include <vector>

namespace Core {

class FormBudget {
public:
    explicit FormBudget(int64_t uses = Limits::kMaxFormUsesPerPage, int nesting = Limits::kMaxFormNesting)
        : usesLeft_(uses), nesting_(nesting)
    {
    }
    FormBudget(const FormBudget&) = delete;
    FormBudget& operator=(const FormBudget&) = delete;

    // Counts one use of the form and opens it; false (nothing opened) for a
    // form already open, past the nesting, or once the uses are spent.
    bool Enter(const void* form);
    // Closes the form opened last.
    void Leave();
    // Whether some use was refused because the budget was spent.
    bool Exhausted() const { return exhausted_; }
    int64_t UsesLeft() const { return usesLeft_; }

    // Opens a form for the life of the scope; `Entered` tells whether it was.
    class Scope {
    public:
        Scope(FormBudget& budget, const void* form) : budget_(budget), entered_(budget.Enter(form)) {}
        ~Scope()
        {
            if (entered_)
                budget_.Leave();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool Entered() const { return entered_; }

    private:
        FormBudget& budget_;
        bool entered_;
    };

private:
    int64_t usesLeft_;
    int nesting_;
    bool exhausted_ = false;
    std::vector<const void*> open_;
};

} // namespace Core
