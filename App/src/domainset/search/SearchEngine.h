// `BLSearchEngineImpl`: the search engine a document makes on its first
// GetSearchEngine and hands out as "BLSearchEngine" objects.
#pragma once
#include <ZURA/DocgraphHFT.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <functional>

namespace domainset {

// A new engine (one reference) over the document's pages. The engine keeps
// the handle without a reference of its own: the document stops the engine
// before it closes.
SODetails::BasicServiceObjectPtr CreateSearchEngine(PDDoc document);

// Where engines get their signaler: "NSSignaler" from the service provider
// unless a test puts another source in place (an empty function restores
// the provider). Each engine asks once, on its first event or responder.
using SignalerSource = std::function<SODetails::BasicServiceObjectPtr()>;
void SetSearchSignalerSourceForTesting(SignalerSource source);

} // namespace domainset
