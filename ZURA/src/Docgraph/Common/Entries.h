// Declarations of every entry the module serves, made from the slot list:
// each ENTRY line declares the entry with its Proc type from the public
// headers, so that a definition that does not match the type its clients
// call is a compile error where the table is built.
#pragma once

#include <ZURA/AcroFormHFT.h>
#include <ZURA/DocgraphHFT.h>
#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/HFTSlots.h>
#include <ZURA/HFTTypes.h>
#include <ZURA/PDEContentHFT.h>

namespace Docgraph {

#define DOCGRAPH_DECLARE_ENTRY(entry) entry##Proc entry;
#define DOCGRAPH_DECLARE_LATER(entry)
#define DOCGRAPH_DECLARE_NOOP(entry)
#define DOCGRAPH_DECLARE_REFUSE(entry)
#define DOCGRAPH_DECLARE_ADDREF(entry)
#define DOCGRAPH_DECLARE_RELEASE(entry)
#define DOCGRAPH_DECLARE_EQUAL(entry)
#define DOCGRAPH_DECLARE_COMPARE(entry)
#define DOCGRAPH_DECLARE(slot, entry, kind) DOCGRAPH_DECLARE_##kind(entry)
ZURA_DOCGRAPH_HFT_SLOTS(DOCGRAPH_DECLARE)
ZURA_PDE_READ_HFT_SLOTS(DOCGRAPH_DECLARE)
ZURA_PDE_WRITE_HFT_SLOTS(DOCGRAPH_DECLARE)
ZURA_ACRO_FORM_HFT_SLOTS(DOCGRAPH_DECLARE)
// The handles' entries, one each for every handle type's slots.
HFTHandleAddRefProc HFTHandleAddRef;
HFTHandleReleaseProc HFTHandleRelease;
HFTHandleEqualProc HFTHandleEqual;
HFTHandleCompareProc HFTHandleCompare;
#undef DOCGRAPH_DECLARE
#undef DOCGRAPH_DECLARE_LATER
#undef DOCGRAPH_DECLARE_NOOP
#undef DOCGRAPH_DECLARE_REFUSE
#undef DOCGRAPH_DECLARE_ADDREF
#undef DOCGRAPH_DECLARE_RELEASE
#undef DOCGRAPH_DECLARE_EQUAL
#undef DOCGRAPH_DECLARE_COMPARE
#undef DOCGRAPH_DECLARE_ENTRY

// What a slot whose entry is not written yet holds: it reads no argument and
// answers PD_NOT_SUPPORTED, whatever a caller passes.
int32_t ZURA_STDCALL HFTSlotNotServed();
// What an unnamed slot that does nothing holds: it reads no argument and
// answers PD_OK.
int32_t ZURA_STDCALL HFTSlotDoesNothing();
// What an unnamed slot that takes a record, an int and a third argument and
// supports none of them holds: 1 when the record is there, its second word
// is not 0 and the int is not 0; else 3.
int32_t ZURA_STDCALL HFTSlotRefusesRecord(const int32_t* record, int32_t value, void* unused);

} // namespace Docgraph
