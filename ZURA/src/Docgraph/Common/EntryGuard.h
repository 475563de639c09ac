// Every entry runs its body inside this guard: nothing thrown inside the
// module leaves through a table. A service-object failure answers its own
// code; any other exception is logged and answers PD_FAILED.
#pragma once

#include "Common/LogRecord.h"

#include <service-common/ServiceObjectException.h>

#include <ZURA/HFTTypes.h>

#include <platform/IgnoreError.h>

#include <exception>

namespace Docgraph {

template <class Body>
int32_t Guarded(const char* entry, Body&& body) noexcept
{
    try {
        return body();
    } catch (const ServiceObjectException& error) {
        try {
            DOCGRAPH_LOG(kFailure, entry) << error.Message();
        } catch (...) {
            platform::IgnoreError("a log line that cannot be written is lost; logging never fails an entry");
        }
        return error.Code();
    } catch (const std::exception& error) {
        try {
            DOCGRAPH_LOG(kFailure, entry) << error.what();
        } catch (...) {
            platform::IgnoreError("a log line that cannot be written is lost; logging never fails an entry");
        }
        return PD_FAILED;
    } catch (...) {
        try {
            DOCGRAPH_LOG(kFailure, entry) << "Unknown error";
        } catch (...) {
            platform::IgnoreError("a log line that cannot be written is lost; logging never fails an entry");
        }
        return PD_FAILED;
    }
}

// For the entries that answer a handle or a value instead of a status; called
// inside a catch block: logs the exception being handled as the entry's
// failure, as Guarded does (by handing it on to Guarded), and leaves the
// answer to the caller, normally null.
inline void LogCaughtFailure(const char* entry) noexcept
{
    Guarded(entry, []() -> int32_t { throw; });
}

} // namespace Docgraph
