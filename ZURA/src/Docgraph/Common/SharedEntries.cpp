// The entries shared by every handle kind (reference counting, identity and
// order) and the fillers that keep the numbering of operations the model
// does not offer.
#include "Common/Entries.h"
#include "Common/HandleRecord.h"

namespace Docgraph {

// A null handle is ignored, so callers may pass on an empty out value without testing it first.
void ZURA_STDCALL HFTHandleAddRef(HFTHandle handle)
{
    if (handle != nullptr) {
        HandleRecord::From(handle)->AddRef();
    }
}

void ZURA_STDCALL HFTHandleRelease(HFTHandle handle)
{
    if (handle != nullptr) {
        HandleRecord::From(handle)->Release();
    }
}

// Handles are compared by the object they wrap: two records made separately for one page count as
// equal. Two nulls are equal, a null and a real handle are not.
PDBool ZURA_STDCALL HFTHandleEqual(HFTHandle a, HFTHandle b)
{
    if (a == b) {
        return 1;
    }
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return HandleRecord::From(a)->Wrapped() == HandleRecord::From(b)->Wrapped() ? 1 : 0;
}

// Orders by the wrapped object's address, with null first. It returns 0 exactly when
// HFTHandleEqual returns 1. The order holds only within one process run and says nothing about
// document order.
int32_t ZURA_STDCALL HFTHandleCompare(HFTHandle a, HFTHandle b)
{
    if (a == b) {
        return 0;
    }
    if (a == nullptr) {
        return -1;
    }
    if (b == nullptr) {
        return 1;
    }
    const auto left = reinterpret_cast<uintptr_t>(HandleRecord::From(a)->Wrapped());
    const auto right = reinterpret_cast<uintptr_t>(HandleRecord::From(b)->Wrapped());
    return left < right ? -1 : (left > right ? 1 : 0);
}

// The arguments are not looked at, so null ones get the same answer and no output is written.
int32_t ZURA_STDCALL HFTReturnNotSupported2(void*, void*)
{
    return PD_NOT_SUPPORTED;
}

int32_t ZURA_STDCALL HFTReturnNotSupported3(void*, void*, void*)
{
    return PD_NOT_SUPPORTED;
}

int32_t ZURA_STDCALL HFTReturnNotSupported4(void*, void*, void*, void*)
{
    return PD_NOT_SUPPORTED;
}

int32_t ZURA_STDCALL HFTReturnNotSupported5(void*, void*, void*, void*, void*)
{
    return PD_NOT_SUPPORTED;
}

int32_t ZURA_STDCALL HFTCheckedNotSupported2(HFTHandle handle, void* out)
{
    return handle == nullptr || out == nullptr ? PD_BAD_ARGUMENT : PD_NOT_SUPPORTED;
}

// The middle argument is not checked: a null there still gives PD_NOT_SUPPORTED.
int32_t ZURA_STDCALL HFTCheckedNotSupported3(HFTHandle handle, void*, void* out)
{
    return handle == nullptr || out == nullptr ? PD_BAD_ARGUMENT : PD_NOT_SUPPORTED;
}

int32_t ZURA_STDCALL HFTSlotNotServed()
{
    return PD_NOT_SUPPORTED;
}

// Reports success without any effect.
int32_t ZURA_STDCALL HFTSlotDoesNothing()
{
    return PD_OK;
}

} // namespace Docgraph
