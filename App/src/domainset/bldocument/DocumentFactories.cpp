/*
 * Makes a document in two steps: the service object first, then the construction of the
 * implementation inside it, which may raise. The proxy tables are bound before either step,
 * because the document reaches its model through them.
 */
#include "bldocument/DocumentFactories.h"

#include <docgraph-proxy/ProxyTables.h>

namespace domainset {

static_assert(BLDocumentApi::Interface<BLDocumentImpl>::tableSize == BLDocumentApi::kTableSize,
    "the document's table is 52 entries and 12 events");

SODetails::BasicServiceObjectPtr CreateNewDocument(uint32_t documentId, bool numbered, bool cleanAllowed)
{
    ZURA::ProxyTables::Bind();
    SODetails::BasicServiceObjectPtr document = BLDocumentObject::Create();
    // If construction raises, the local pointer releases the half-made object as the exception
    // leaves, so the caller receives no document.
    BLDocumentObject::ImplOf(document.get()).ConstructNew(documentId, numbered, cleanAllowed);
    return document;
}

SODetails::BasicServiceObjectPtr OpenDocument(const OpenCtx& context, PDPasswordCallback callback,
    void* callbackContext, _SLProgressMonitorRec* monitor, void* monitorContext)
{
    ZURA::ProxyTables::Bind();
    SODetails::BasicServiceObjectPtr document = BLDocumentObject::Create();
    BLDocumentObject::ImplOf(document.get())
        .ConstructOpened(context, callback, callbackContext, monitor, monitorContext);
    return document;
}

} // namespace domainset
