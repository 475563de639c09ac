// The four document-model tables of this module: fetched once, by the first
// request that needs them, and kept in module-global pointers until the
// module unloads. The tables belong to the services that built them; the
// service objects are kept alive beside the pointers.
#pragma once
#include <ZURA/HFTSlots.h>

namespace ZURA {

class ProxyTables {
public:
    // Fetches the four tables in the order document, content read, content
    // write, forms, once per module. A failure leaves the pointers null and
    // is kept: this call and every later one raise it
    // (ServiceObjectException), so that the module's factories fail with it.
    static void Bind();
    // Null until bound.
    static HFTTable Docgraph() noexcept;
    static HFTTable Read() noexcept;
    static HFTTable Write() noexcept;
    static HFTTable Forms() noexcept;
};

} // namespace ZURA

// Entry `Name` of one of the module's tables, as its own function type.
#define ZP_DOCGRAPH(Name) HFT_DOCGRAPH(::ZURA::ProxyTables::Docgraph(), Name)
#define ZP_READ(Name) HFT_PDE_READ(::ZURA::ProxyTables::Read(), Name)
#define ZP_WRITE(Name) HFT_PDE_WRITE(::ZURA::ProxyTables::Write(), Name)
#define ZP_FORMS(Name) HFT_ACRO_FORM(::ZURA::ProxyTables::Forms(), Name)
