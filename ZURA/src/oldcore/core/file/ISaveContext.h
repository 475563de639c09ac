// Progress and cancellation of a document save. The caller of a save passes
// one (or null); the document, its attachment manager and the file writer
// ask it whether to stop and report their phases. Every operation has a
// neutral default so an implementation overrides only what it shows.
#pragma once

#include <cstdint>
#include <string>

namespace Core {
class DateClock;
}

class ISaveContext {
public:
    virtual ~ISaveContext() = default;
    virtual bool IsCancelled() { return false; }
    virtual void OnSaveBegin() {}
    virtual void OnPagesSaving(int32_t pageCount) {}
    virtual void OnPageSaved(int32_t pageIndex) {}
    virtual void OnPagesSaved() {}
    // The attachment manager's reports: how many it writes, each one written
    // (counting from 0), all written.
    virtual void OnAttachmentsSaving(int32_t attachmentCount) {}
    virtual void OnAttachmentSaved(int32_t attachmentIndex) {}
    virtual void OnAttachmentsSaved() {}
    virtual void OnStructureSaving() {}
    virtual void OnStructureSaved() {}
    virtual void OnFileSaving() {}
    // The file writer's reports: header, objects, cross-reference table (how
    // many entry lines it holds, then one step for each line written).
    virtual void OnHeaderSaving() {}
    virtual void OnHeaderSaved() {}
    virtual void OnObjectsSaving(int32_t objectCount) {}
    virtual void OnProgressStep() {}
    virtual void OnObjectsSaved() {}
    virtual void OnObjectsSavedEnd() {}
    virtual void OnXRefSaving(int32_t entryCount) {}
    virtual void OnXRefEntrySaved() {}
    virtual void OnWriteEnd() {}
    virtual void OnSigning() {}
    virtual void OnSigned() {}
    virtual void OnFileSaved() {}
    virtual void OnSaveEnd(int32_t result) {}

    // Only tests that compare saved bytes answer these two; a normal save
    // takes the time from the system clock and a new /ID from the random
    // source. The clock that dates the document information:
    virtual const Core::DateClock* FixedClock() { return nullptr; }
    // The bytes of each new /ID element (empty: random bytes):
    virtual std::string FixedIdBytes() { return std::string(); }
};
