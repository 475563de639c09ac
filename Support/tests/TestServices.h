// The interfaces of the test modules as their clients see them: entry
// numbers and signatures.
#pragma once
#include <service-common/ServiceObject.h>

#include <cstdint>

namespace sotest {

// "SOTestCalculator", interface "SOTestCalculator".
using AddFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t a, int32_t b, int32_t* sum);   // entry 0
using FailFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t code);                         // entry 1
using ThrowCodeFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t code);                    // entry 2
using ThrowStdFn = int32_t(SL_STDCALL*)(ServiceObject*, const char* text);                 // entry 3
using MixFn = int32_t(SL_STDCALL*)(ServiceObject*, uint8_t small, float real, int64_t big, int16_t tiny,
    double* total);                                                                        // entry 4
constexpr uint32_t kCalculatorEntries = 5;

// "SOTestCounter", interface "SOTestCounter": entry 0 Add(out value) adds 1.
using CounterAddFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t* value);

// "SOTestTicker": entry 0 Tick(n) raises the event "Ticked"(n) at entries 1
// to 3; entry 4 Echo(n, out n).
using TickFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t n);
using EchoFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t n, int32_t* out);
constexpr uint32_t kTickerTicked = 1;

} // namespace sotest
