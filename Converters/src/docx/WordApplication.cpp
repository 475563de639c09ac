/*
 * Drives a word processor through the office::word interfaces to open, merge, save and show
 * documents. A connection comes from Connect, which Initialize and OpenAndShow call, and the other
 * methods work on the shared application, currentDocument and mergedDocument. To merge,
 * SplitFileManager opens each page file, saves it as a temporary .doc, closes it and appends that
 * copy to mergedDocument; SaveMerged then makes the result current and saves it. AutomationError
 * is caught inside the methods and becomes false, null or no action, while a page or document that
 * cannot be completed is raised as a critical exception.
 */
#include "docx/WordApplication.h"

#include "converter/PathFunctions.h"
#include "docx/MainStream.h"
#include "docx/WordErrors.h"

#include "charsetkit/Strings.h"
#include "office/OfficeProcess.h"
#include "office/word/LibreOfficeWord.h"
#include "platform/IgnoreError.h"

#include <charsetkit/Paths.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Converter::WordConverter {

using office::AutomationError;
namespace word = office::word;

namespace {

// The page size past which Word is given time after opening a document:
// wider than A4's 8.27 or taller than its 11.69 inches.
constexpr float kLargePageWidthInches = 8.3f;
constexpr float kLargePageHeightInches = 11.7f;
constexpr std::chrono::milliseconds kLargePagePause{500};

// The last dot-suffix of a path's file name, dot included; empty when the
// name has none.
std::u16string Extension(const std::u16string& path)
{
    // A dot counts only after the last separator of either kind: "a.b/report" gives an empty
    // result, "a.b/report.tar.doc" gives ".doc".
    const size_t slash = path.find_last_of(u"/\\");
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

bool FileExists(const std::u16string& path)
{
    // The error code overload keeps a missing or unreadable path from throwing; it answers false,
    // as a directory does.
    std::error_code code;
    return std::filesystem::is_regular_file(charsetkit::NativePath(path), code);
}

// A null object where one is needed: the call fails as Word's would.
template <typename T>
const std::shared_ptr<T>& Required(const std::shared_ptr<T>& object)
{
    if (!object)
        throw AutomationError("no object where one is needed");
    return object;
}

} // namespace

// Delegates with the LibreOffice source; the other constructor takes any source, or a null one,
// which Connect answers with false.
WordApplication::WordApplication(bool useWord, OfficeDialogCallback dialogWatcher, uintptr_t callbackContext,
    const std::u16string& appFolder)
    : WordApplication(useWord, dialogWatcher, callbackContext, appFolder, word::MakeLibreOfficeWord())
{
}

WordApplication::WordApplication(bool useWord, OfficeDialogCallback dialogWatcher, uintptr_t callbackContext,
    const std::u16string& appFolder, std::shared_ptr<word::ApplicationSource> source)
    : source(std::move(source)),
      useWord(useWord),
      dialogWatcher(dialogWatcher),
      callbackContext(callbackContext),
      appFolder(appFolder)
{
}

// Picks the save format. Below version 12 the result is the 97 format whatever the name says; from
// 12 on, "a.doc" still gets the 97 format and "a.docx" the default one.
long WordApplication::FileFormatFor(const std::u16string& path, int version)
{
    if (version < 12)
        return word::kFormatDocument97;
    return Extension(path) == u".doc" ? word::kFormatDocument97 : word::kFormatDocumentDefault;
}

int WordApplication::MajorVersion(const std::u16string& version)
{
    std::string narrow;
    charsetkit::Utf16ToUtf8(version, &narrow);
    // strtol stops at the first character that is not a digit, so "14.0" gives 14. A text without
    // a leading number gives 0, which like 16 or any other unlisted version is treated as 12.
    const long major = std::strtol(narrow.c_str(), nullptr, 10);
    return major == 11 || major == 12 || major == 14 ? static_cast<int>(major) : 12;
}

// Throws AutomationError when there is no connection, so it belongs inside a try block, as its
// callers here have it. The collection itself may still be null.
std::shared_ptr<word::Documents> WordApplication::GetDocuments()
{
    return Required(application)->GetDocuments();
}

bool WordApplication::Initialize()
{
    // Without Word there is nothing to connect to, and that counts as success; false is kept for a
    // Word that was wanted but cannot be used.
    if (!useWord)
        return true;
    if (!Connect()) {
        // From here on the object behaves as if Word had not been asked for. ReadVersion still
        // runs, because it also sets the fallback version and the template path.
        useWord = false;
        ReadVersion();
        return false;
    }
    try {
        ReadVersion();
        return AddBlankDocument();
    } catch (const AutomationError&) {
        platform::IgnoreError("a Word that cannot be read is not used; the driver writes the document itself");
        return false;
    }
}

// Drops the old connection first, then prefers a Word that is already running and starts a new one
// only when GetRunning answers null. If GetRunning throws, no start is tried.
bool WordApplication::Connect()
{
    application.reset();
    if (!source)
        return false;
    try {
        application = source->GetRunning();
        if (!application)
            application = source->StartNew();
    } catch (const AutomationError&) {
        platform::IgnoreError("a Word that cannot be reached leaves the connection empty");
        application.reset();
    }
    return application != nullptr;
}

void WordApplication::ReadVersion()
{
    // Set before Word is asked, so that 12 stands when Word is not in use and also when reading
    // the version throws.
    wordVersion = 12;
    if (useWord && application)
        wordVersion = MajorVersion(application->Version());
    templatePath = appFolder + u"/resources/exporters/Standard.dotx";
}

bool WordApplication::AddBlankDocument()
{
    try {
        // No template is passed, so the document is the office's plain default.
        blankDocument = Required(GetDocuments()->Add(std::nullopt, false));
        CheckDialogs();
        // CloseBlankDocument finds the document again by this name among the open ones, so it must
        // be read while the document is at hand.
        blankDocumentName = blankDocument->FullName();
        return true;
    } catch (const AutomationError&) {
        platform::IgnoreError("without its blank document Word is not used");
        return false;
    }
}

void WordApplication::CheckDialogs()
{
    // A headless office shows no dialog, and there are no desktop windows of
    // another process to watch here: nothing is reported.
}

// Opens a file as currentDocument and lays it out before returning, so that a caller can save it
// at once. A null document and an error are both answered with false.
bool WordApplication::OpenDocument(const std::u16string& path)
{
    try {
        currentDocument = GetDocuments()->Open(path, false, false);
        if (!currentDocument)
            return false;
        CheckDialogs();
        PauseForLargePages();
        currentDocument->Repaginate();
        return true;
    } catch (const AutomationError&) {
        platform::IgnoreError("a file Word cannot open is answered with false");
        // A throw after the assignment, for instance from Repaginate, would otherwise leave the
        // document open in Word and referenced here.
        CloseCurrentDocument();
        return false;
    }
}

// Sleeps half a second when the first section's page exceeds either limit. Letter paper, 8.5 by 11
// inches, pauses because of its width; upright A4, 8.27 by 11.69, does not, but A4 on its side
// does. Later sections are not looked at, and a missing section or page setup means no pause.
void WordApplication::PauseForLargePages()
{
    CheckDialogs();
    if (!currentDocument || !application)
        return;
    try {
        const auto sections = currentDocument->GetSections();
        const auto first = sections ? sections->First() : nullptr;
        const auto setup = first ? first->GetPageSetup() : nullptr;
        if (!setup)
            return;
        const float height = application->PointsToInches(setup->PageHeight());
        const float width = application->PointsToInches(setup->PageWidth());
        if (width > kLargePageWidthInches || height > kLargePageHeightInches)
            std::this_thread::sleep_for(kLargePagePause);
    } catch (const AutomationError&) {
        platform::IgnoreError("the pause only gives Word time; without the page size there is none");
    }
}

// Saves the current document in the 97 format and refuses anything else: no document, a version
// below 12, or a name not ending in ".doc" gives false before Word is touched. MergePart relies on
// that answer to give up on a page.
bool WordApplication::SaveAsDoc(const std::u16string& path)
{
    if (!currentDocument || wordVersion < 12 || Extension(path) != u".doc")
        return false;
    try {
        CheckDialogs();
        currentDocument->Repaginate();
        CheckDialogs();
        currentDocument->SaveAs(path, word::kFormatDocument97);
        return true;
    } catch (const AutomationError&) {
        platform::IgnoreError("a save that fails is answered with false");
        return false;
    }
}

bool WordApplication::SaveAs(const std::u16string& path)
{
    // Having no document is a broken sequence of calls and throws, unlike a save that Word
    // refuses, which returns false.
    if (!currentDocument)
        throw CriticalDocumentException();
    try {
        CheckDialogs();
        currentDocument->SaveAs(path, FileFormatFor(path, wordVersion));
        return true;
    } catch (const AutomationError&) {
        platform::IgnoreError("a save that fails is answered with false; the driver decides what follows");
        return false;
    }
}

void WordApplication::CloseCurrentDocument()
{
    if (!currentDocument)
        return;
    try {
        CheckDialogs();
        // Changes are discarded, so whatever is to be kept must be saved before. The reference is
        // dropped only after Close has returned, since a throw skips the reset.
        currentDocument->Close(word::kDoNotSaveChanges);
        currentDocument.reset();
    } catch (const AutomationError&) {
        platform::IgnoreError("a document that cannot be closed stays referenced");
    }
}

void WordApplication::CloseMergedDocument()
{
    if (!mergedDocument)
        return;
    try {
        CheckDialogs();
        mergedDocument->Close(word::kDoNotSaveChanges);
        mergedDocument.reset();
    } catch (const AutomationError&) {
        platform::IgnoreError("a document that cannot be closed stays referenced");
    }
}

// Looks for the blank document by its full name instead of using the stored reference, and closes
// it without saving. With no name recorded it does nothing.
void WordApplication::CloseBlankDocument()
{
    try {
        const auto documents = GetDocuments();
        if (blankDocumentName.empty())
            return;
        const long count = Required(documents)->Count();
        // The collection counts from 1, so the last valid index is count itself.
        for (long index = 1; index <= count; ++index) {
            CheckDialogs();
            const auto document = Required(documents->Item(index));
            if (document->FullName() == blankDocumentName) {
                document->Close(word::kDoNotSaveChanges);
                blankDocument.reset();
                // Closing a document shortens the collection, which makes count and the following
                // indexes stale; the search must end here.
                break;
            }
        }
        // Reached whether the document was closed or simply not found, so a later call does not
        // search again.
        blankDocumentName.clear();
    } catch (const AutomationError&) {
        platform::IgnoreError("the blank document is left to Word; its name is kept for another try");
    }
}

// Quits only when no document is open. Connect may have joined a Word that was already running,
// and documents open there must not be taken down with it.
void WordApplication::QuitIfIdle()
{
    if (!useWord || !application)
        return;
    try {
        if (Required(GetDocuments())->Count() == 0)
            application->Quit();
    } catch (const AutomationError&) {
        platform::IgnoreError("a Word that cannot be asked is left as it is");
    }
}

std::shared_ptr<word::Document> WordApplication::CreateMergedDocument()
{
    try {
        const auto documents = GetDocuments();
        if (!documents)
            return nullptr;
        // A template that cannot be read leaves the document to the
        // office's own default template.
        std::optional<std::u16string> templateFile;
        // Opening the file is just a test that it can be read; the stream is a temporary and is
        // closed again before Word gets the path.
        if (std::ifstream(charsetkit::NativePath(templatePath)).is_open())
            templateFile = templatePath;
        return documents->Add(templateFile, false);
    } catch (const AutomationError&) {
        platform::IgnoreError("no merged document is answered with null");
        return nullptr;
    }
}

std::shared_ptr<word::Paragraph> WordApplication::GetLastParagraph(const std::shared_ptr<word::Document>& document)
{
    try {
        CheckDialogs();
        // The collection is kept in a member, so it outlives this call together with the paragraph
        // handed out; GetLastParagraphRange uses a local one instead.
        paragraphs = Required(document)->GetParagraphs();
        return paragraphs ? paragraphs->Last() : nullptr;
    } catch (const AutomationError&) {
        platform::IgnoreError("no last paragraph is answered with null");
        return nullptr;
    }
}

std::shared_ptr<word::Range> WordApplication::GetLastParagraphRange(const std::shared_ptr<word::Document>& document)
{
    try {
        CheckDialogs();
        const auto all = Required(Required(document)->GetParagraphs());
        return Required(all->Last())->GetRange();
    } catch (const AutomationError&) {
        platform::IgnoreError("no last paragraph is answered with null");
        return nullptr;
    }
}

void WordApplication::AppendSpacerParagraph(const std::shared_ptr<word::Document>& document)
{
    try {
        CheckDialogs();
        // The new paragraph becomes the last one, which is why the last paragraph is fetched again
        // below: the formatting must hit the spacer and not the text before it.
        Required(GetLastParagraphRange(document))->InsertParagraphAfter();
        const auto spacer = Required(GetLastParagraph(document));
        spacer->SetAlignment(0);
        spacer->SetSpaceBefore(0.0f);
        spacer->SetLineSpacing(1.0f);
    } catch (const AutomationError&) {
        platform::IgnoreError("the spacer only separates parts; the merge goes on without it");
    }
}

void WordApplication::AppendSectionBreak(const std::shared_ptr<word::Document>& document)
{
    try {
        CheckDialogs();
        // The spacer comes first so that the break is inserted at the spacer's range and not at
        // the last paragraph of the previous part. AppendSpacerParagraph handles its own errors,
        // so the break is tried even without it.
        AppendSpacerParagraph(document);
        Required(GetLastParagraphRange(document))->InsertBreak(sectionBreakType);
    } catch (const AutomationError&) {
        platform::IgnoreError("the merge goes on without the break");
    }
}

// Appends a file to the end of mergedDocument. The first file creates the document and needs no
// break; each later one is preceded by a section break. False may also come after part of the work
// is done, and mergedDocument then keeps what was already inserted.
bool WordApplication::AppendFile(const std::u16string& path)
{
    if (!FileExists(path))
        return false;
    try {
        if (!mergedDocument)
            mergedDocument = CreateMergedDocument();
        else
            AppendSectionBreak(mergedDocument);
        CheckDialogs();
        if (!mergedDocument)
            return false;
        const auto end = GetLastParagraphRange(mergedDocument);
        const auto sections = mergedDocument->GetSections();
        const auto all = mergedDocument->GetParagraphs();
        if (!end || !sections || !all)
            return false;
        // Both counts must be taken before InsertFile: they are the only mark of where the old
        // content ends and the new begins.
        const long sectionCount = sections->Count();
        const long paragraphCount = all->Count();
        end->InsertFile(path);
        if (sections->Count() >= sectionCount + 1) {
            // The file brought a section: the character just before it goes,
            // so that no empty paragraph is left between the parts.
            const auto added = Required(sections->Item(sectionCount + 1));
            // With one section before and two after, section 2 is the added one. If it starts at
            // 120, the range 119 to 120 is deleted; a start of 0 or 1 gives the range 0 to 1, so
            // the position never goes negative.
            const long start = Required(added->GetRange())->Start();
            const long before = start - 1 > 0 ? start - 1 : 0;
            Required(mergedDocument->GetRange(before, before + 1))->Delete();
            // The paragraph that was last before the insertion now sits at the joint; an exact
            // spacing of 1 makes it practically invisible.
            const auto joint = Required(all->Item(paragraphCount));
            joint->SetLineSpacingRule(word::kLineSpaceExactly);
            joint->SetLineSpacing(1.0f);
            // Counted again because the insertion and the deletion have both changed the number.
            // The last paragraph is removed only when at least three are there, so two always
            // remain.
            const long now = all->Count();
            if (now > 2)
                Required(Required(all->Item(now))->GetRange())->Delete();
        }
        return true;
    } catch (const AutomationError&) {
        platform::IgnoreError("a file that cannot be appended is answered with false");
        return false;
    }
}

// Replaces the reference to the current document without closing that document in Word, so
// CloseCurrentDocument has to come first, as in SaveMerged. Afterwards the next AppendFile starts
// a new merged document.
void WordApplication::MakeMergedDocumentCurrent()
{
    currentDocument = std::move(mergedDocument);
    mergedDocument.reset();
}

void WordApplication::ShowDocument()
{
    try {
        CheckDialogs();
        activeWindow = Required(currentDocument)->GetActiveWindow();
        if (!activeWindow)
            return;
        activeWindow->SetVisible(true);
        activeWindow->Activate();
        CheckDialogs();
        const auto view = activeWindow->GetView();
        if (!view)
            return;
        view->SetDraft(false);
        view->SetType(word::kPrintView);
        Required(application)->Activate();
    } catch (const AutomationError&) {
        platform::IgnoreError("a document that cannot be brought forward stays open as it is");
    }
}

bool WordApplication::OpenAndShow(const std::u16string& path)
{
    // Connects afresh, so this works without Initialize and drops a connection made earlier.
    if (!Connect())
        return false;
    try {
        CheckDialogs();
        currentDocument = GetDocuments()->Open(path, std::nullopt, true);
        if (!currentDocument)
            return false;
    } catch (const AutomationError&) {
        platform::IgnoreError("a document Word cannot open is left to the desktop");
        return false;
    }
    ShowDocument();
    CloseBlankDocument();
    return true;
}

// Carries one page file into the merged document by way of a temporary .doc. A page that cannot be
// opened is skipped without an error; once it is open, any failing step raises
// CriticalPageException.
void SplitFileManager::MergePart(const std::u16string& pageFile)
{
    std::u16string folder = GetWorkingFolder();
    // Without a working folder the system's temporary directory is used; the error code keeps a
    // failed lookup from throwing.
    if (folder.empty()) {
        std::error_code code;
        const std::string temp = std::filesystem::temp_directory_path(code).string();
        charsetkit::PathToUtf16(temp, &folder);
    }
    const std::u16string temporary = MakeTempFilePath(folder, u"doc");
    if (!word_->OpenDocument(pageFile))
        return;
    try {
        if (!word_->SaveAsDoc(temporary) || !FileExists(temporary))
            throw CriticalPageException();
        locker_->Lock(temporary);
        // The page's own document is closed before the append, so that the temporary file is no
        // longer open in Word when InsertFile reads it.
        word_->CloseCurrentDocument();
        if (!word_->AppendFile(temporary))
            throw CriticalPageException();
        // Unlocked before the removal, which ignores errors: a leftover temporary file does not
        // fail the merge.
        locker_->Unlock(temporary);
        std::error_code code;
        std::filesystem::remove(charsetkit::NativePath(temporary), code);
    } catch (const CriticalPageException&) {
        // When saving failed the page is still open and is closed here; when appending failed it
        // is usually closed already and the call does nothing. The exception goes on to the
        // caller.
        word_->CloseCurrentDocument();
        locker_->Unlock(temporary);
        throw;
    }
}

bool SplitFileManager::SaveMerged(const std::u16string& outputPath)
{
    if (!word_->HasMergedDocument()) {
        word_->CloseCurrentDocument();
        throw CriticalDocumentException();
    }
    // The order matters: the last page's document must be closed while currentDocument still
    // refers to it, because the next call overwrites that reference with the merged one.
    word_->CloseCurrentDocument();
    word_->MakeMergedDocumentCurrent();
    locker_->Clear();
    return word_->SaveAs(outputPath);
}

// Tries soffice when asked to, and otherwise, or when that fails, the desktop's own choice through
// xdg-open. The result is 0 in every case, so it tells nothing about success.
int ShowResultDocument(const std::u16string& path, bool openInWord)
{
    std::string file;
    charsetkit::Utf16ToPath(path, &file);
    if (openInWord) {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as no display; either X11 or Wayland is enough.
        const bool display = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
        if (display && FileExists(path) && office::LaunchDetached({"soffice", file}))
            return 0;
    }
    if (!office::LaunchDetached({"xdg-open", file}))
        platform::IgnoreError("the desktop has no program to open the file with; there is nothing more to try");
    return 0;
}

} // namespace Converter::WordConverter
