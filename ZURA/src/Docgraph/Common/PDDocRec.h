// The document handle: a counted record that is itself the core document,
// with the six document signals, the password callback of the open that
// made it and the owner-authentication mark the security setters need.
#pragma once

#include "Common/DocSignal.h"
#include "Common/HandleRecord.h"

#include <ZURA/DocgraphHFT.h>

#include "document/Document.h"
#include "navigation/RollableAction.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Core {
class Page;
}

using _PageLoadedCb = Docgraph::Subscription<PDPageLoadedCallback>;
using _AnnotChangedCb = Docgraph::Subscription<PDAnnotChangedCallback>;
using _PageContentChangedCb = Docgraph::Subscription<PDPageContentChangedCallback>;
using _PagesChangedCb = Docgraph::Subscription<PDPagesChangedCallback>;
using _AttachmentChangedCb = Docgraph::Subscription<PDAttachmentChangedCallback>;
using _OCConfigChangedCb = Docgraph::Subscription<PDOCConfigChangedCallback>;

struct _PDDocRec final : public Docgraph::RefCounted<_PDDocRec>, public Core::Document {
    _PDDocRec();
    // Stops and joins the background page loader before any member goes:
    // the loader fires page-loaded through this record.
    ~_PDDocRec() override;

    // The empty user password first; then the password callback, at most
    // three times. Refusals other than a cancel raise _Authorization::Exception.
    bool Authenticate() override;

    void SetPasswordCallback(PDPasswordCallback callback, void* data)
    {
        passwordCallback = callback;
        passwordData = data;
    }
    // Security settings may change only on a document without security or
    // after the owner's password was given.
    bool MaySetSecurity();

    Docgraph::DocSignal<PDPageLoadedCallback> pageLoaded;
    Docgraph::DocSignal<PDAnnotChangedCallback> annotChanged;
    Docgraph::DocSignal<PDPageContentChangedCallback> pageContentChanged;
    Docgraph::DocSignal<PDPagesChangedCallback> pagesChanged;
    Docgraph::DocSignal<PDAttachmentChangedCallback> attachmentChanged;
    Docgraph::DocSignal<PDOCConfigChangedCallback> ocConfigChanged;

    PDPasswordCallback passwordCallback = nullptr;
    void* passwordData = nullptr;
    std::atomic<bool> ownerAuthenticated{false};
    // Set when the document's file reports a change; nothing here clears it.
    std::atomic<bool> fileChanged{false};
    // Set when the client closes the document: handles that keep it alive
    // for their own safety (character iterators) answer an error from then on.
    std::atomic<bool> closedByClient{false};
    // Outline edits that unlinked items: each owns its items, so that a
    // bookmark handle still on a removed item finds it detached rather than
    // freed.
    std::vector<std::unique_ptr<Core::RollableAction>> removedOutlineItems;

    // The handle a client sees.
    PDDoc AsHandle() noexcept { return this; }
    static _PDDocRec* From(PDDoc doc) noexcept { return doc; }

private:
    void OnPageLoaded(const std::shared_ptr<Core::Page>& page);
};

// The page handle: keeps its document alive through a counted reference.
struct _PDPageRec final : public Docgraph::RefCounted<_PDPageRec> {
    _PDPageRec(_PDDocRec* document, std::shared_ptr<Core::Page> core);
    ~_PDPageRec() override;

    // Declared first, released last: the page goes before its document may.
    Docgraph::DocRef doc;
    std::shared_ptr<Core::Page> page;

    PDPage AsHandle() noexcept { return this; }
};
