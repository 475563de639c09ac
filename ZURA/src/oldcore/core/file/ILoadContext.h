// Progress and cancellation of a document load. The caller of a load passes
// one (or null); the loader asks it whether to stop and reports its steps.
// Every operation has a neutral default so an implementation overrides only
// what it shows.
#pragma once

#include <cstdint>

class ILoadContext {
public:
    virtual ~ILoadContext() = default;
    virtual bool IsCancelled() { return false; }
    virtual void OnLoadBegin() {}
    virtual void OnXRefLoading() {}
    virtual void OnEncryptionLoading() {}
    virtual void OnAuthenticating() {}
    virtual void OnCatalogLoading() {}
    virtual void OnPageTreeLoading() {}
    virtual void OnDocumentInfoLoading() {}
    virtual void OnPagesLoading(int32_t kidCount) {}
    virtual void OnPageCollected() {}
    virtual void OnPageLabelsLoaded() {}
    virtual void OnAttachmentsLoading() {}
    virtual void OnOutlinesLoading() {}
    virtual void OnScriptsLoading() {}
    virtual void OnFormLoading() {}
    virtual void OnOptionalContentLoading() {}
    virtual void OnLoadEnd(int32_t result) {}
};
