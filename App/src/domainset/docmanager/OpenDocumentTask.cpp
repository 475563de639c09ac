// The open task: announces the open, decides the file's kind, converts other
// formats to PDF, opens or finds the document, reports the loading progress
// to the task's controller and announces the outcome.
#include "docmanager/BLDocManagerImpl.h"

#include "bldocument/DocumentFactories.h"
#include "bldocument/DocumentSupport.h"
#include "docmanager/FileKinds.h"
#include "docmanager/FileMove.h"
#include "docmanager/OpenProgressReporter.h"
#include "payloads/DocumentPayloads.h"

#include <task/details/ProgressNotificationController.h>
#include <task/details/ResultHolder.h>
#include <task/details/Task.h>
#include <task/details/TaskController.h>

#include <service-common/MessageFormat.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>

#include <platform/IgnoreError.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace domainset {
namespace {

using namespace BLDocManagerApi;
namespace progress = ProgressNotificationControllerApi;

std::u16string Translate(const std::u16string& text)
{
    return SP::LocaleManagerHolder::Instance().Translate(text);
}

// Carries the opened document to the task's controller as the task's result. It may be made
// without a document, and GetResult then reports SO_SUCCESS_1 and leaves the output untouched.
class OpenResultHolderImpl {
public:
    explicit OpenResultHolderImpl(ServiceObject* document)
        : document_(SODetails::BasicServiceObjectPtr::Share(document))
    {
    }
    int32_t GetResult(void* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (!document_) {
            return SO_SUCCESS_1;
        }
        *static_cast<ServiceObject**>(out) = document_.get();
        return SO_OK;
    }

private:
    SODetails::BasicServiceObjectPtr document_;
};

using OpenResultHolderObject =
    SODetails::ServiceObjectCppTheConcrete<ResultHolderApi::Interface<OpenResultHolderImpl>, OpenResultHolderImpl>;

SODetails::BasicServiceObjectPtr ProgressControllerOf(ServiceObject* controller)
{
    SODetails::BasicServiceObjectPtr progressController;
    if (controller != nullptr) {
        TaskControllerApi::GetProgressController(controller, progressController.Receive());
    }
    return progressController;
}

// The extension the converters are asked about: from the last "." anywhere
// in the path (folders included), the whole path when it has none.
std::u16string ConverterExtension(const std::u16string& path)
{
    // The search ignores folder separators: "/data.v2/readme" gives ".v2/readme", and "readme"
    // alone gives "readme".
    const size_t dot = path.find_last_of(u'.');
    return dot == std::u16string::npos ? path : path.substr(dot);
}

// The document may be null, as it is for the event sent before the open and for a file of an
// unsupported kind.
void Send(const char* event, int32_t id, const std::u16string& path, ServiceObject* document, int32_t flags)
{
    SODetails::BasicServiceObjectPtr notification = BLDocManagerNotificationObject::Create(id, path, document, flags);
    SendDocumentEvent(event, notification.get(), nullptr);
}

std::u16string FileSystemText(const std::exception& error)
{
    return SODetails::FormatPositional(u"File system error: %1%", {Charsetkit::Utf8ToUtf16(error.what())});
}

} // namespace

SODetails::BasicServiceObjectPtr MakeOpenResultHolder(ServiceObject* document)
{
    return OpenResultHolderObject::Create(document);
}

// Works on currentPath, which starts as the requested path and is replaced by a shortcut's target
// or a converted file, so later events name the file really opened. An unsupported kind is logged
// but not raised: the result stays empty and the open event, if asked for, carries no document.
SODetails::BasicServiceObjectPtr OpenDocumentTaskBody::Run(ServiceObject* controller)
{
    std::u16string currentPath = path;
    SODetails::BasicServiceObjectPtr result;
    if ((flags & kOpenSendEvents) != 0) {
        Send(BLDocumentEvents::kPrepareToOpen, id, path, nullptr, flags);
    }
    try {
        // The kind is decided from the path as requested, before a shortcut is followed; the
        // target's own extension is not looked at again here.
        const bool hasConverter = manager->Converters().IsSupported(ConverterExtension(path));
        const FileKind kind = GetFileKind(path, hasConverter);
        if (kind == kFileKindPdf || kind == kFileKindWwf) {
            // A shortcut is opened as the file it leads to.
            const std::u16string target = ResolveShortcutChain(currentPath);
            // An empty answer means there is no other file to go to, and the requested path is
            // opened.
            if (!target.empty()) {
                currentPath = target;
            }
            result = OpenOrFind(currentPath, title, controller);
        } else if (kind == kFileKindConvertible) {
            result = Convert(currentPath, controller);
        } else if (kind == kFileKindUnsupported) {
            DOMAINSET_LOG(LoggerClient::kError,
                SODetails::FormatPositional(u"Fail to open %1%. This file format is not supported!", {path}));
        }
        // The flags are read again after the open because Convert adds kOpenTempFile to them. A
        // converted document therefore sends no open event from here, just like a temporary or
        // cloud file.
        if ((flags & kOpenSendEvents) != 0 && (flags & (kOpenTempFile | kOpenCloud)) == 0) {
            Send(BLDocumentEvents::kOpen, id, currentPath, result.get(), flags);
        }
    } catch (const ServiceObjectException& raised) {
        // This one copy is logged, put into the notification and thrown on to the caller.
        const ServiceObjectException error = SODetails::OwnedCopy(raised);
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        // A progress controller that fails here is only logged, so that the failure event below is
        // still sent and the caller gets the error of the open, not that of the progress display.
        try {
            if (SODetails::BasicServiceObjectPtr progressController = ProgressControllerOf(controller)) {
                progress::SetProgressState(progressController.get(), 0x40, 1);
            }
        } catch (const ServiceObjectException& progressError) {
            LoggerClient::Instance().LogServiceObjectException(progressError, LoggerClient::kVerbose);
        }
        // A failed open is announced whatever the flags say, unlike the two events above, which
        // need kOpenSendEvents. The recent list's ProcessDoc acts on this error notification.
        SODetails::BasicServiceObjectPtr notification =
            BLDocManagerNotificationObject::Create(id, currentPath, error, flags);
        SendDocumentEvent(BLDocumentEvents::kOpen, notification.get(), nullptr);
        throw error;
    }
    return result;
}

SODetails::BasicServiceObjectPtr OpenDocumentTaskBody::OpenOrFind(const std::u16string& openPath,
    const std::u16string& openTitle, ServiceObject* controller)
{
    // The guard for this path is taken before the lookup and held until the method returns, so
    // lookup, opening and registration all happen under it. Keep the three inside its scope.
    const BLDocManagerImpl::PathGuard guard(*manager, openPath);
    // A document that is already open ends the method here: no reporter is made and no result is
    // set below, but the controller has been passed to the lookup.
    if (SODetails::BasicServiceObjectPtr found = manager->FindByPath(openPath, controller)) {
        return found;
    }
    std::unique_ptr<OpenProgressReporter> reporter;
    // Progress is reported only for an asynchronous open with a controller, without
    // kOpenNoProgress, and only if the controller has a progress controller to offer. Otherwise
    // reporter stays null and the open runs without a monitor.
    if (controller != nullptr && (flags & kOpenAsync) != 0 && (flags & kOpenNoProgress) == 0) {
        if (SODetails::BasicServiceObjectPtr progressController = ProgressControllerOf(controller)) {
            reporter = std::make_unique<OpenProgressReporter>(controller, std::move(progressController));
        }
    }
    OpenCtx context;
    context.documentId = static_cast<uint32_t>(id);
    context.path = openPath;
    context.title = openTitle;
    context.cloud = (flags & kOpenCloud) != 0;
    context.tempFile = (flags & kOpenTempFile) != 0;
    // The model gets the record of callbacks and, as their data, the reporter itself;
    // OpenProgressReporter::From casts that pointer back. The reporter is owned by this method and
    // so outlives the call.
    SODetails::BasicServiceObjectPtr document = OpenDocument(context, passwordCallback, passwordContext,
        reporter ? &reporter->record : nullptr, reporter.get());
    if (!document) {
        return {};
    }
    if ((flags & kOpenRegister) != 0) {
        manager->Register(id, document.get());
    }
    if (controller != nullptr) {
        SODetails::BasicServiceObjectPtr holder = MakeOpenResultHolder(document.get());
        TaskControllerApi::SetResult(controller, holder.get());
    }
    if (reporter) {
        // The text is translated with its placeholder still in it and the file name is filled in
        // afterwards, so the text looked up is the same for every file.
        progress::SetProgressText(reporter->progressController.get(),
            SODetails::FormatPositional(Translate(u"Document '%1%' has been loaded."), {FileNameOf(openPath)}).c_str());
        progress::SetProgressState(reporter->progressController.get(), 0x40, 1);
    }
    return document;
}

// Converts into a temporary PDF, tries to give that file a readable name in a folder of its own,
// and opens it. Only a failing converter or a failing open ends the task; trouble with the folder
// or the move is logged and the file is opened from where it lies.
SODetails::BasicServiceObjectPtr OpenDocumentTaskBody::Convert(std::u16string& currentPath, ServiceObject* controller)
{
    if (SODetails::BasicServiceObjectPtr progressController = ProgressControllerOf(controller)) {
        // These are the masks OpenProgressReporter::Begin clears and sets, here for the conversion
        // that runs before the model is asked to open anything.
        progress::SetProgressState(progressController.get(), 0x1A, 0);
        progress::SetProgressState(progressController.get(), 0x05, 1);
        progress::SetProgressText(progressController.get(),
            SODetails::FormatPositional(Translate(u"Converting file: %1% ..."), {currentPath}).c_str());
    }
    const std::u16string intermediate = MakeUniqueTempFilePath(u".pdf");
    DOMAINSET_LOG(LoggerClient::kInformation, SODetails::FormatPositional(u"Convert \"%1%\" ...", {currentPath}));
    try {
        manager->Converters().Convert(currentPath, intermediate, controller);
    } catch (const ServiceObjectException&) {
        // What a failing converter left behind is of no use to anyone.
        std::error_code ignored;
        std::filesystem::remove(NativePath(intermediate), ignored);
        throw;
    }

    // An empty workFolder stands for "no folder of its own" from here on: no temporary folder is
    // known, or creating the new one failed.
    std::filesystem::path workFolder;
    try {
        const std::u16string temporary = KnownFoldersProxy::GetTempFolder();
        if (!temporary.empty()) {
            workFolder = std::filesystem::path(NativePath(temporary)) / NativePath(NewUuidText());
            std::filesystem::create_directories(workFolder);
        }
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        workFolder.clear();
    } catch (const std::exception& error) {
        DOMAINSET_LOG(LoggerClient::kFailure, FileSystemText(error));
        workFolder.clear();
    }
    const std::filesystem::path intermediateFile(NativePath(intermediate));
    // The fallback is the folder the converter wrote to.
    if (workFolder.empty()) {
        workFolder = intermediateFile.parent_path();
    }

    // Stays the intermediate path unless the move succeeds, so there is a file to open either way.
    std::u16string final = intermediate;
    try {
        const std::string stem = NativePath(StemOf(currentPath));
        std::filesystem::path target = workFolder / (stem + ".pdf");
        // Looks for a free name: for "report.docx" it tries report.pdf, then report_1.pdf,
        // report_2.pdf and so on. This matters mostly in the fallback folder, where other files
        // may lie, as MoveReplacing would overwrite a file of the same name.
        for (int number = 1; std::filesystem::exists(target); ++number) {
            target = workFolder / (stem + "_" + std::to_string(number) + ".pdf");
        }
        DOMAINSET_LOG(LoggerClient::kInformation,
            SODetails::FormatPositional(u"Move intermediate file to \"%1%\" ...",
                {Charsetkit::Utf8ToUtf16(target.string())}));
        MoveReplacing(intermediateFile, target);
        final = Charsetkit::Utf8ToUtf16(target.string());
        std::error_code ignored;
        if (std::filesystem::exists(intermediateFile, ignored)) {
            std::filesystem::remove(intermediateFile, ignored);
        }
    } catch (const std::exception& error) {
        DOMAINSET_LOG(LoggerClient::kFailure, FileSystemText(error));
    }
    DOMAINSET_LOG(LoggerClient::kInformation, SODetails::FormatPositional(u"Convert DONE. %1%", {final}));
    // Set before the open, so that Run's notifications name the PDF even when opening it fails. A
    // converter failure leaves the caller's path as it was.
    currentPath = final;
    flags |= kOpenTempFile;
    // The title is left empty: the one given to the task is not passed on for a converted file.
    return OpenOrFind(final, std::u16string(), controller);
}

} // namespace domainset
