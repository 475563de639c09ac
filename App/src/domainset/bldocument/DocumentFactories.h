// The two ways the document manager makes a document: each makes the object,
// runs its construction and hands out one reference, or raises the
// construction's ServiceObjectException (no document is handed out then).
#pragma once
#include "bldocument/BLDocumentImpl.h"

#include <service-common/ServiceObjectImpl.h>

namespace domainset {

using BLDocumentObject =
    SODetails::ServiceObjectCppTheConcrete<BLDocumentApi::Interface<BLDocumentImpl>, BLDocumentImpl>;

// A new, empty document on a temporary file: titled "New Portable Document"
// and, when numbered, the next number; clean-allowed lets it count as
// unmodified before its first save.
SODetails::BasicServiceObjectPtr CreateNewDocument(uint32_t documentId, bool numbered, bool cleanAllowed);

// The document of a file. Without both a callback and its context, a
// password is asked for through "ShowPasswordDialog_Event".
SODetails::BasicServiceObjectPtr OpenDocument(const OpenCtx& context, PDPasswordCallback callback,
    void* callbackContext, _SLProgressMonitorRec* monitor, void* monitorContext);

} // namespace domainset
