// The "UIHost" service: the user interface's host of a document view, as the
// view and the launcher reach it. The caller calls entry k only when the
// table size exceeds 4 x k; statuses 0, 1 and 9 are success.
#pragma once
#include <platform/abi.h>

#include <cstdint>

struct ServiceObject;

namespace ui_host {

constexpr const char* kServiceName = "UIHost";

enum Entry : uint32_t {
    kShowMessage = 1,   // (text, caption, buttons, icon, out answer)
    kPrintDocument = 2, // ()
    kAskToOpen = 3,     // (target, out byte): 1 when the user agrees to open it
    kReportOpen = 4,    // (target, opened): 1 opened, 0 refused
};

using ShowMessageFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* text, const char16_t* caption,
    int32_t buttons, int32_t icon, int32_t* answer);
using NoArgumentFn = int32_t(SL_STDCALL*)(ServiceObject*);
using AskToOpenFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* target, uint8_t* open);
using ReportOpenFn = int32_t(SL_STDCALL*)(ServiceObject*, const char16_t* target, int32_t opened);

} // namespace ui_host
