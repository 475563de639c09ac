// Every entry runs its body inside this guard: nothing thrown inside the
// module leaves through a table. A service-object failure answers its own
// code; any other exception is logged and answers PD_FAILED.
#pragma once

#include "LogRecord.h"

#include <service-common/ServiceObjectException.h>

#include <ZURA/HFTTypes.h>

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
        }
        return error.Code();
    } catch (const std::exception& error) {
        try {
            DOCGRAPH_LOG(kFailure, entry) << error.what();
        } catch (...) {
        }
        return PD_FAILED;
    } catch (...) {
        try {
            DOCGRAPH_LOG(kFailure, entry) << "Unknown error";
        } catch (...) {
        }
        return PD_FAILED;
    }
}

} // namespace Docgraph
