// The load and save phases of the core turned into calls of a client's
// progress monitor, with each phase's status text translated through the
// process's locale manager (English without one).
#pragma once

#include <ZURA/DocgraphHFT.h>

#include "file/ILoadContext.h"
#include "file/ISaveContext.h"

namespace Core {
// A forward declaration is enough, since the header only keeps a reference; the source file
// includes the full type to walk the page tree.
class Document;
}

#include <string>

namespace Docgraph {

// The monitor and its user data; a null callback is skipped.
class MonitorCalls {
public:
    MonitorCalls(const _SLProgressMonitorRec& monitor, void* data) : monitor_(monitor), data_(data) {}

    // Without an IsCancelled callback the answer is false, so a monitor that cannot cancel lets
    // the work run to its end.
    bool Cancelled() const;
    void Begin() const;
    void End(int32_t result) const;
    void SetRange(int32_t first, int32_t last) const;
    // The current range's end, read back through GetRange (0 without it).
    int32_t RangeEnd() const;
    void SetPosition(int32_t position) const;
    // Translates the English text and shows it.
    void ShowText(const char16_t* english) const;

private:
    // Held by reference, so the client's record must outlive this object and the context that
    // contains it.
    const _SLProgressMonitorRec& monitor_;
    // Never looked into here; it is handed back as the first argument of each callback.
    void* data_;
};

} // namespace Docgraph

namespace VavidIvoz {

class LoadContext final : public ILoadContext {
public:
    // The document being loaded gives the page count of the range.
    LoadContext(const _SLProgressMonitorRec& monitor, void* data, Core::Document& document)
        : calls_(monitor, data), document_(document)
    {
    }

    bool IsCancelled() override { return calls_.Cancelled(); }
    void OnLoadBegin() override { calls_.Begin(); }
    void OnXRefLoading() override { calls_.ShowText(u"Loading XRef table ..."); }
    void OnEncryptionLoading() override { calls_.ShowText(u"Loading encryption ..."); }
    void OnAuthenticating() override { calls_.ShowText(u"Waiting for user authentication ..."); }
    void OnCatalogLoading() override { calls_.ShowText(u"Loading document structure ..."); }
    void OnPageTreeLoading() override { calls_.ShowText(u"Loading pages tree ..."); }
    void OnDocumentInfoLoading() override { calls_.ShowText(u"Loading document information ..."); }
    void OnPagesLoading(int32_t rootKids) override;
    // The old value is posted and then raised, so three pages show 0, 1 and 2. OnPagesLoading has
    // to come first because it sets the counter to 0.
    void OnPageCollected() override { calls_.SetPosition(position_++); }
    void OnPageLabelsLoaded() override;
    void OnAttachmentsLoading() override { calls_.ShowText(u"Loading attachments ..."); }
    void OnOutlinesLoading() override { calls_.ShowText(u"Loading bookmarks ..."); }
    void OnScriptsLoading() override { calls_.ShowText(u"Loading document scripts ..."); }
    void OnFormLoading() override { calls_.ShowText(u"Loading forms ..."); }
    void OnOptionalContentLoading() override { calls_.ShowText(u"Loading optional content ..."); }
    // The result is passed on without a closing text, whereas SaveContext shows one before it
    // ends.
    void OnLoadEnd(int32_t result) override { calls_.End(result); }

private:
    Docgraph::MonitorCalls calls_;
    // Also a reference: the document must live as long as this context, and its page tree is read
    // when OnPagesLoading runs, not at construction.
    Core::Document& document_;
    // Holds -1 outside the page phase: until OnPagesLoading and again after OnPageLabelsLoaded.
    int32_t position_ = -1;
};

} // namespace VavidIvoz

namespace Docgraph {

class SaveContext final : public ISaveContext {
public:
    SaveContext(const _SLProgressMonitorRec& monitor, void* data) : calls_(monitor, data) {}

    bool IsCancelled() override { return calls_.Cancelled(); }
    void OnSaveBegin() override { calls_.Begin(); }
    void OnPagesSaving(int32_t count) override { StartCounted(u"Saving pages ...", count); }
    // The index comes from the caller here, so step_ is not involved; objects and XRef entries
    // arrive without an index and are counted in step_.
    void OnPageSaved(int32_t index) override { calls_.SetPosition(index); }
    void OnPagesSaved() override { FinishCounted(u"Pages saved."); }
    void OnAttachmentsSaving(int32_t count) override { StartCounted(u"Saving attachments ...", count); }
    void OnAttachmentSaved(int32_t index) override { calls_.SetPosition(index); }
    void OnAttachmentsSaved() override { FinishCounted(u"Attachments saved."); }
    void OnStructureSaving() override { StartUnmeasured(u"Saving document structure ..."); }
    void OnStructureSaved() override { calls_.ShowText(u"Document structure saved."); }
    void OnFileSaving() override { StartUnmeasured(u"Saving file ..."); }
    void OnHeaderSaving() override { StartUnmeasured(u"Saving header ..."); }
    void OnHeaderSaved() override { calls_.ShowText(u"Header saved."); }
    void OnObjectsSaving(int32_t count) override { StartCounted(u"Saving objects ...", count); }
    // Posts the value before raising it: the first object shows 0 and the tenth 9, and
    // FinishCounted then takes the position to the end of the range.
    void OnProgressStep() override { calls_.SetPosition(step_++); }
    void OnObjectsSaved() override { FinishCounted(u"Objects saved."); }
    void OnXRefSaving(int32_t count) override { StartCounted(u"Saving XRef table ...", count); }
    // Shares step_ with the objects, which works because OnXRefSaving sets it back to 0 through
    // StartCounted.
    void OnXRefEntrySaved() override { calls_.SetPosition(step_++); }
    void OnWriteEnd() override
    {
        calls_.SetPosition(100);
        step_ = 0;
    }
    void OnSigning() override { StartUnmeasured(u"Signing document ..."); }
    void OnSigned() override { calls_.ShowText(u"Document signed."); }
    void OnFileSaved() override { calls_.ShowText(u"File saved."); }
    void OnSaveEnd(int32_t result) override;

private:
    // These three hold the order of calls for a phase. The text goes out first, then the range,
    // then the position, so that a position is not measured against the range of the phase before.
    void StartCounted(const char16_t* text, int32_t count);
    void FinishCounted(const char16_t* text);
    void StartUnmeasured(const char16_t* text);

    MonitorCalls calls_;
    // The next position to post for phases whose steps carry no index; it goes back to 0 at the
    // start and the end of each counted phase.
    int32_t step_ = 0;
};

} // namespace Docgraph
