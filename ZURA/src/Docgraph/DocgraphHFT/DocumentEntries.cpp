// Documents through DocgraphHFT: open (with password retries and
// progress), the modified flag, save (full, incremental or a copy, with the
// optimised-save options and a progress monitor), close, cache purging and
// the file path.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/LogRecord.h"
#include "Common/PDDocRec.h"
#include "DocgraphHFT/ProgressContexts.h"
#include "Common/StringOut.h"

#include <service-common/ServiceProvider.h>

#include "base/CoreStrings.h"
#include "document/OptimizedSaveSettings.h"

#include <climits>
#include <memory>
#include <mutex>

namespace Docgraph {

namespace {

bool MonitorValid(const _SLProgressMonitorRec* monitor)
{
    // No monitor is valid and means no progress reports. One that is given must state the exact
    // size of the record, which refuses a caller built with another layout.
    return monitor == nullptr || monitor->size == static_cast<int32_t>(sizeof(_SLProgressMonitorRec));
}

// The only file system open and save accept is the default one.
bool IsDefaultFileSystem(ServiceObject* fileSystem)
{
    // A null file system counts as the default one.
    return fileSystem == nullptr || !::HasNonDefaultKind(fileSystem);
}

// Turns a caller's plain number array into settings. The positions are fixed: downsample method,
// target resolution, threshold resolution, compression, quality, tile size. `count` must not
// exceed 6, the length of the field table.
Core::ImageKindOptimizeSettings ImageKind(const int32_t* numbers, int count)
{
    Core::ImageKindOptimizeSettings kind;
    // The two nulls keep the places of the resolutions, which are unsigned and so cannot stand in
    // a table of int32_t pointers. The loop assigns positions 1 and 2 by name and must never
    // dereference them here.
    int32_t* fields[] = {&kind.downsampleMethod, nullptr, nullptr, &kind.compression, &kind.quality, &kind.tileSize};
    // With a count of 5 the loop ends after the quality, and the tile size keeps its default.
    for (int i = 0; i < count; ++i) {
        if (i == 1) {
            kind.targetResolution = static_cast<uint32_t>(numbers[i]);
        } else if (i == 2) {
            kind.thresholdResolution = static_cast<uint32_t>(numbers[i]);
        } else {
            *fields[i] = numbers[i];
        }
    }
    return kind;
}

// The optimised-save settings are process-wide in the core. They belong to
// one save: a save holds this lock from setting them to putting the
// defaults back, so that neither a later save nor one running at the same
// time sees another save's options.
std::mutex& SaveSettingsLock()
{
    // A function static is created once, on first use, even when two threads arrive together. The
    // mutex is not recursive: a thread inside one SaveSettingsScope must not open another, so a
    // monitor must not start a save from a call it gets during one.
    static std::mutex lock;
    return lock;
}

// Holds the core's save options for the length of one save: the constructor locks and sets them,
// the destructor puts the defaults back.
class SaveSettingsScope {
public:
    // The lock is taken in the initialiser list, before the body touches the shared manager.
    explicit SaveSettingsScope(const _PDDocSaveOptionsRec* options) : lock_(SaveSettingsLock())
    {
        Core::OptimizedSaveManager& manager = Core::OptimizedSaveManager::Instance();
        // The reset comes before the null test, so a save without options runs with the defaults.
        manager.Reset();
        if (options == nullptr) {
            return;
        }
        Core::MetadataOptimizeSettings metadata;
        metadata.SetOptions(options->metadataOptions);
        metadata.enabled = options->metadataEnabled != 0;
        Core::ImageOptimizeSettings images;
        images.enabled = options->imagesEnabled != 0;
        images.color = ImageKind(options->colorImages, 6);
        images.grayscale = ImageKind(options->grayscaleImages, 6);
        // Monochrome images pass five numbers, not six: they have no tile size.
        images.monochrome = ImageKind(options->monochromeImages, 5);
        manager.SetMetadataSettings(metadata);
        manager.SetImageSettings(images);
        manager.SetDropOutlines(options->dropOutlines != 0);
        manager.SetDropAttachments(options->dropAttachments != 0);
        // Put in force last, once all the settings are in place. Without options this is not
        // reached.
        manager.SetInForce(true);
    }
    // A destructor's body runs before its members are destroyed, so the reset happens while
    // `lock_` is still held.
    ~SaveSettingsScope() { Core::OptimizedSaveManager::Instance().Reset(); }
    SaveSettingsScope(const SaveSettingsScope&) = delete;
    SaveSettingsScope& operator=(const SaveSettingsScope&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

int32_t SaveResultCode(int32_t core)
{
    switch (core) {
    case Core::Document::SaveOk: return PD_OK;
    case Core::Document::SaveTargetFailed: return PD_SAVE_TARGET_FAILED;
    case Core::Document::SaveTemporaryFailed: return PD_CREATE_FAILED;
    case Core::Document::SaveCancelled: return PD_STOPPED;
    case Core::Document::SaveWriteFailed: return PD_SAVE_WRITE_FAILED;
    case Core::Document::SaveReplaceFailed: return PD_SAVE_REPLACE_FAILED;
    case Core::Document::SaveNoPages: return PD_SAVE_NO_PAGES;
    // INT32_MIN is matched as a bare value beside the named codes and stands for a failed reopen.
    // Codes not listed become PD_FAILED.
    case INT32_MIN: return PD_SAVE_REOPEN_FAILED;
    default: return PD_FAILED;
    }
}

const char16_t* SaveOutcome(int32_t result)
{
    return result == PD_OK ? u"complete" : (result == PD_STOPPED ? u"canceled" : u"failed");
}

} // namespace

int32_t ZURA_STDCALL PDDocOpen(const _PDDocOpenParamsRec* params, PDDoc* out)
{
    return Guarded("PDDocOpen", [&]() -> int32_t {
        // The size is tested before the path and monitor are read, since these fields can be
        // relied on only if the layout matches.
        if (out == nullptr || params == nullptr || params->size != static_cast<int32_t>(sizeof(_PDDocOpenParamsRec))
            || params->path == nullptr || !MonitorValid(params->monitor)) {
            return PD_BAD_ARGUMENT;
        }
        const std::u16string path = params->path;
        DOCGRAPH_LOG(kInformation, "PDDocOpen") << u"DOCGRAPH: loading document: " << path;
        if (!IsDefaultFileSystem(params->fileSystem)) {
            return PD_NOT_SUPPORTED;
        }
        // Released on every way out unless handed to the caller.
        auto release = [](_PDDocRec* doc) { doc->Release(); };
        std::unique_ptr<_PDDocRec, decltype(release)> doc(new _PDDocRec(), release);
        doc->SetPasswordCallback(params->passwordCallback, params->passwordData);
        // Declared after `doc`, so it is destroyed first and never outlives the record it was
        // given.
        std::unique_ptr<VavidIvoz::LoadContext> context;
        if (params->monitor != nullptr) {
            context = std::make_unique<VavidIvoz::LoadContext>(*params->monitor, params->monitorData, *doc);
        }
        int32_t result = PD_OK;
        // Exceptions are caught here and not left to Guarded, so that the context below hears the
        // final code on failure too. A Load that returns false is a stop, not an error, and
        // becomes PD_STOPPED.
        try {
            result = doc->Load(path, {}, context.get()) ? PD_OK : PD_STOPPED;
        } catch (const _Authorization::Exception& error) {
            // The authorisation error brings its own code. Its handler must stay ahead of the
            // general one, which would report PD_OPEN_FAILED instead.
            result = error.Code();
            DOCGRAPH_LOG(kFailure, "PDDocOpen") << error.what();
        } catch (const std::exception& error) {
            result = PD_OPEN_FAILED;
            DOCGRAPH_LOG(kFailure, "PDDocOpen") << error.what();
        } catch (...) {
            result = PD_FAILED;
            DOCGRAPH_LOG(kFailure, "PDDocOpen") << "Unknown error";
        }
        if (context != nullptr) {
            context->OnLoadEnd(result);
        }
        // `*out` is written only on success. `release()` takes the record from the pointer, so the
        // deleter does not run and the caller's handle stays valid.
        if (result == PD_OK) {
            *out = doc.release()->AsHandle();
        }
        return result;
    });
}

int32_t ZURA_STDCALL PDDocIsModified(PDDoc doc, PDBool* out)
{
    if (doc == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = doc->IsModified() ? 1 : 0;
    return PD_OK;
}

int32_t ZURA_STDCALL PDDocSetModified(PDDoc doc, int32_t modified)
{
    if (doc == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // Only the low byte counts, as with the flag in PDDocCreateDest: 0x100 clears the modified
    // flag.
    doc->SetModified((modified & 0xFF) != 0);
    return PD_OK;
}

int32_t ZURA_STDCALL PDDocSave(PDDoc doc, const _PDDocSaveParamsRec* params)
{
    return Guarded("PDDocSave", [&]() -> int32_t {
        if (doc == nullptr || params == nullptr || params->size != static_cast<int32_t>(sizeof(_PDDocSaveParamsRec))
            || params->path == nullptr || !MonitorValid(params->monitor)) {
            return PD_BAD_ARGUMENT;
        }
        if (!IsDefaultFileSystem(params->fileSystem)) {
            return PD_NOT_SUPPORTED;
        }
        const std::u16string path = params->path;
        DOCGRAPH_LOG(kInformation, "PDDocSave") << u"Saving document: " << path;
        std::unique_ptr<SaveContext> context;
        if (params->monitor != nullptr) {
            context = std::make_unique<SaveContext>(*params->monitor, params->monitorData);
        }
        int32_t result = PD_FAILED;
        {
            // The surrounding block ends this scope before OnSaveEnd, so by then the defaults are
            // back and another save can take the lock. OnSaveBegin and the save itself run under
            // it.
            SaveSettingsScope settings(params->options);
            if (context != nullptr) {
                context->OnSaveBegin();
            }
            // The copy flag wins: when it is set together with the incremental flag, the latter is
            // ignored.
            const int32_t core = (params->flags & PD_SAVE_COPY) != 0
                ? doc->SaveCopy(path, context.get(), {})
                : doc->Save(path, (params->flags & PD_SAVE_INCREMENTAL) != 0, context.get(), {});
            result = SaveResultCode(core);
        }
        // Reached after a failed or cancelled save as well, with the translated code. An exception
        // from the save skips it and goes to Guarded.
        if (context != nullptr) {
            context->OnSaveEnd(result);
        }
        DOCGRAPH_LOG(kInformation, "PDDocSave") << u"Saving document: '" << path << u"' is " << SaveOutcome(result);
        return result;
    });
}

int32_t ZURA_STDCALL PDDocClose(PDDoc doc)
{
    if (doc == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // Set before Release, because the record may be gone afterwards.
    doc->closedByClient = true;
    doc->Release();
    return PD_OK;
}

int32_t ZURA_STDCALL PDDocPurgeCaches(PDDoc doc)
{
    return Guarded("PDDocPurgeCaches", [&]() -> int32_t {
        if (doc == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        doc->PurgePageCaches();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocGetFilePath(PDDoc doc, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return Guarded("PDDocGetFilePath", [&]() -> int32_t {
        if (doc == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::u16string path = doc->GetFilePath();
        // Buffer, capacity and count are not checked here but handed on as they came.
        return WriteStringOut<char16_t>(path, buffer, capacity, count, PD_NOT_SUPPORTED);
    });
}

} // namespace Docgraph
