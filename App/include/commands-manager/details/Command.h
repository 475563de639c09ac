// The "Command" interface: an undoable edit that hands out the tasks which
// perform and reverse it.
#pragma once
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

namespace CommandApi {

constexpr const char* kInterfaceName = "Command";

enum Entry : uint32_t {
    kGetUniqueCommandID = 0,
    kGetCommandName,
    kGetCommandTask,
};

// The kinds of task GetCommandTask hands out.
enum TaskKind : int32_t {
    kDoTask = 0,   // performs the command (do and redo)
    kUndoTask = 1, // reverses it
};

using GetUniqueCommandIDFn = int32_t(SL_STDCALL*)(ServiceObject* command, int32_t* id);
using GetCommandNameFn = int32_t(SL_STDCALL*)(ServiceObject* command, int32_t* nameAtom);
using GetCommandTaskFn = int32_t(SL_STDCALL*)(ServiceObject* command, int32_t kind, ServiceObject** task);

template <class Impl>
using Interface = SOImpl::Interface<"Command",
    SOImpl::Method<"GetUniqueCommandID", &Impl::GetUniqueCommandID>,
    SOImpl::Method<"GetCommandName", &Impl::GetCommandName>,
    SOImpl::Method<"GetCommandTask", &Impl::GetCommandTask>>;

inline constexpr auto& GetUniqueCommandID = SODetails::EntryProxy<GetUniqueCommandIDFn, kGetUniqueCommandID>::Call;
inline constexpr auto& GetCommandName = SODetails::EntryProxy<GetCommandNameFn, kGetCommandName>::Call;
inline constexpr auto& GetCommandTask = SODetails::EntryProxy<GetCommandTaskFn, kGetCommandTask>::Call;

} // namespace CommandApi
