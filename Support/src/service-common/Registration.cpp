/*
 * Keeps the module's registrations in a linked list that each node joins in its own constructor,
 * and finds them by atom. Names are resolved to atoms lazily, when a search reaches the node.
 */
#include <service-common/Registration.h>

#include <atom/atom.h>

namespace SODetails {
namespace {

// Constant-initialised, so nodes made by any static initialiser of the
// module find it ready.
RegistrationNode* g_registrationHead = nullptr;

} // namespace

RegistrationNode::RegistrationNode(const char* registeredName, ServiceObjectFactory registeredFactory) noexcept
    : name(registeredName), atom(-1), factory(registeredFactory), next(g_registrationHead)
{
    // The push takes no lock, so nodes must not be constructed concurrently.
    g_registrationHead = this;
}

RegistrationNode* RegistrationListHead() noexcept
{
    return g_registrationHead;
}

RegistrationNode* FindRegistration(int32_t atom) noexcept
{
    for (RegistrationNode* node = g_registrationHead; node != nullptr; node = node->next) {
        // -1 marks an unresolved atom; a failed lookup leaves it, so the next search tries again.
        if (node->atom.load(std::memory_order_relaxed) == -1) {
            int32_t resolved = -1;
            if (SLGetAtomFromString(node->name, &resolved) == 0) {
                node->atom.store(resolved, std::memory_order_relaxed);
            }
        }
        if (node->atom.load(std::memory_order_relaxed) == atom) {
            return node;
        }
    }
    return nullptr;
}

} // namespace SODetails
