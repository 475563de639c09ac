#include "Common/HFTServer.h"

#include "Common/Entries.h"

#include <algorithm>

namespace Docgraph {

HFTServer::~HFTServer()
{
    delete[] table_;
}

HFTTable HFTServer::Table()
{
    // Clients bind once, on the thread that asked for the service; the once
    // flag also keeps two racing first calls from building two tables.
    std::call_once(built_, [this] { table_ = BuildTable(); });
    return table_;
}

HFTTable HFTServer::CopySlots(const HFTEntry* slots, int32_t count)
{
    auto* table = new HFTEntry[static_cast<size_t>(count)];
    std::copy_n(slots, count, table);
    return table;
}

// A served slot holds its entry; a slot whose entry is not written yet
// holds the stub.
#define DOCGRAPH_SLOT_ENTRY(entry) reinterpret_cast<HFTEntry>(&entry),
#define DOCGRAPH_SLOT_LATER(entry) reinterpret_cast<HFTEntry>(&HFTSlotNotServed),
#define DOCGRAPH_SLOT_NOOP(entry) reinterpret_cast<HFTEntry>(&HFTSlotDoesNothing),
#define DOCGRAPH_SLOT_REFUSE(entry) reinterpret_cast<HFTEntry>(&HFTSlotRefusesRecord),
#define DOCGRAPH_SLOT_ADDREF(entry) reinterpret_cast<HFTEntry>(&HFTHandleAddRef),
#define DOCGRAPH_SLOT_RELEASE(entry) reinterpret_cast<HFTEntry>(&HFTHandleRelease),
#define DOCGRAPH_SLOT_EQUAL(entry) reinterpret_cast<HFTEntry>(&HFTHandleEqual),
#define DOCGRAPH_SLOT_COMPARE(entry) reinterpret_cast<HFTEntry>(&HFTHandleCompare),
#define DOCGRAPH_SLOT(slot, entry, kind) DOCGRAPH_SLOT_##kind(entry)

HFTTable DocgraphHFTServer::BuildTable()
{
    static const HFTEntry slots[] = {ZURA_DOCGRAPH_HFT_SLOTS(DOCGRAPH_SLOT)};
    return CopySlots(slots, static_cast<int32_t>(std::size(slots)));
}

HFTTable PDEReadHFTServer::BuildTable()
{
    static const HFTEntry slots[] = {ZURA_PDE_READ_HFT_SLOTS(DOCGRAPH_SLOT)};
    return CopySlots(slots, static_cast<int32_t>(std::size(slots)));
}

HFTTable PDEWriteHFTServer::BuildTable()
{
    static const HFTEntry slots[] = {ZURA_PDE_WRITE_HFT_SLOTS(DOCGRAPH_SLOT)};
    return CopySlots(slots, static_cast<int32_t>(std::size(slots)));
}

HFTTable AcroFormHFTServer::BuildTable()
{
    static const HFTEntry slots[] = {ZURA_ACRO_FORM_HFT_SLOTS(DOCGRAPH_SLOT)};
    return CopySlots(slots, static_cast<int32_t>(std::size(slots)));
}

} // namespace Docgraph
