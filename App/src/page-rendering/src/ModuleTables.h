// The document-model tables this module reads through. They are bound on
// first use (not while the module is being loaded, when the provider may be
// busy loading it) and cleared when the module unloads.
#pragma once
#include <ZURA/HFTSlots.h>
#include <ZURA/PDEContentHFT.h>

namespace paintkit {

class ModuleTables {
public:
    // Binds the four tables if they are not bound yet; raises the provider's
    // failure (ServiceObjectException) when a table cannot be had.
    static void Bind();
    static HFTTable Docgraph();
    static HFTTable Read();
};

// Entry `Name` of the read table or the document table.
#define PK_READ(Name) HFT_PDE_READ(::paintkit::ModuleTables::Read(), Name)
#define PK_DOCGRAPH(Name) HFT_DOCGRAPH(::paintkit::ModuleTables::Docgraph(), Name)

} // namespace paintkit
