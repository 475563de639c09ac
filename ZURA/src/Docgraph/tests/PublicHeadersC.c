/* The tables' public headers compile as C: a client written in C sees the
 * same records, callbacks and slot lists. */
#include <ZURA/AcroFormHFT.h>
#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/DocgraphHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/HFTSlots.h>
#include <ZURA/HFTTypes.h>
#include <ZURA/PDEContentHFT.h>

#define DOCGRAPH_TEST_COUNT_SLOT(slot, entry, kind) +1
const int docgraphCSlotCount = 0 ZURA_DOCGRAPH_HFT_SLOTS(DOCGRAPH_TEST_COUNT_SLOT);
#undef DOCGRAPH_TEST_COUNT_SLOT
