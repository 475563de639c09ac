// Core::PredefinedAppStreamsMan: the appearances the document model carries
// in itself, the note icon in a normal and a pressed look. One per document;
// each icon is a small content stream built into a form XObject on first
// request (once, also when pages load on several threads) and then shared
// by every note of the document.
#pragma once

#include <memory>
#include <mutex>

namespace Core {

class RasterImage;
class Repository;

class PredefinedAppStreamsMan {
public:
    PredefinedAppStreamsMan();
    virtual ~PredefinedAppStreamsMan();
    PredefinedAppStreamsMan(const PredefinedAppStreamsMan&) = delete;
    PredefinedAppStreamsMan& operator=(const PredefinedAppStreamsMan&) = delete;

    // Set by the document once its page tree is read; the icons need it.
    // Another repository (the document loaded again) drops the icons built
    // for the one before: their forms list resources of that repository.
    void SetRepository(Repository* repository);
    Repository* GetRepository() const;

    // The icons, built on first request and then the same element (and the
    // same form) for every caller. Errors of building pass and leave the
    // icon unbuilt, so that a later request tries again; a request without
    // a repository raises CAnnotations_Exception ECE_OperationNotPossible.
    std::shared_ptr<RasterImage> GetNoteIconNormal();
    std::shared_ptr<RasterImage> GetNoteIconDown();

private:
    std::shared_ptr<RasterImage> GetNoteIcon(std::shared_ptr<RasterImage>& cache, bool pressed);
    std::shared_ptr<RasterImage> BuildNoteIcon(bool pressed);

    Repository* repository_ = nullptr;
    std::shared_ptr<RasterImage> noteIconNormal_;
    std::shared_ptr<RasterImage> noteIconDown_;
    // Guards the repository and the two caches, also while an icon is
    // built. A mutex rather than std::call_once: a build that throws must
    // leave the icon to a later request, and a call_once whose function
    // throws never returns under ThreadSanitizer's interception of
    // pthread_once.
    mutable std::mutex iconsLock_;
};

} // namespace Core
