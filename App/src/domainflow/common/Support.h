// Helpers the controllers share: atoms, the module's log lines, the result
// check of outside calls and the application cursor.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <string>

namespace domainflow {

// The atom of a name, -1 when it cannot be interned.
int32_t AtomOf(const char* name) noexcept;
// The name of an atom, empty when unknown.
std::string NameOf(int32_t atom);

// A line to the module's logger; a failing logger is ignored.
void LogLine(const std::string& text, int32_t level, const char* file, int32_t line, const char* function) noexcept;
// A caught error at level 1, with its own place.
void LogFailure(const ServiceObjectException& error) noexcept;

// Raises a table result other than 0 as a ServiceObjectException.
void CheckTable(int32_t result, const char* function);

// The outside service by name, or throws the provider's failure.
SODetails::BasicServiceObjectPtr Query(const char* name);

// Sets the application's cursor through "BLService"'s cursor object; a
// missing entry or object changes nothing.
void SetAppCursor(int32_t shape);

} // namespace domainflow
