// Core::PredefinedAppStreamsMan: the appearances the document model carries
// in itself, the note icon in a normal and a pressed look. One per document;
// each icon is a small Flate-compressed content stream built into a form
// XObject on first request (once, also when pages load on several threads)
// and then shared by every note of the document.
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
    void SetRepository(Repository* repository) { m_repository = repository; }
    Repository* GetRepository() const { return m_repository; }

    // The icons, built once on first request (std::call_once). Errors of
    // building pass and leave the icon unbuilt (a later request tries
    // again).
    std::shared_ptr<RasterImage> GetNoteIconNormal();
    std::shared_ptr<RasterImage> GetNoteIconDown();

private:
    std::shared_ptr<RasterImage> BuildNoteIcon(bool pressed);

    Repository* m_repository = nullptr;
    std::once_flag m_normalOnce;
    std::once_flag m_downOnce;
    std::shared_ptr<RasterImage> m_noteIconNormal;
    std::shared_ptr<RasterImage> m_noteIconDown;
};

} // namespace Core
