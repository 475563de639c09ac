// The document-model tables this module reads through: the client tables
// every module of the document model binds, on first use (not while the
// module is being loaded, when the provider may be busy loading it) and
// kept until the module unloads.
#pragma once
#include <ZURA/PDEContentHFT.h>
#include <docgraph-proxy/ProxyTables.h>

namespace paintkit {

using ModuleTables = ::ZURA::ProxyTables;

} // namespace paintkit

// Entry `Name` of the read table or the document table.
#define PK_READ(Name) ZP_READ(Name)
#define PK_DOCGRAPH(Name) ZP_DOCGRAPH(Name)
