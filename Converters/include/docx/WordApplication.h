// Converter::WordConverter::WordApplication: the connection to Word (here
// the office layer's Word object model, a private headless LibreOffice by
// default) and every call the Word converter makes into it: it opens the
// WordprocessingML files the body stream writes, merges the page files into
// one document based on the template and saves the result, and opens a
// finished document for the user. Each operation catches the office's
// errors itself and answers false, null or nothing.
//
// Converter::WordConverter::SplitFileManager: how the driver hands each
// finished page file to Word and saves the merged result.
#pragma once

#include "converter/ConvertParameters.h"
#include "docx/FileLocker.h"

#include "office/word/WordObjects.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Converter::WordConverter {

class WordApplication {
public:
    // Reaches Word through the default source: a private headless
    // LibreOffice.
    WordApplication(bool useWord, OfficeDialogCallback dialogWatcher, uintptr_t callbackContext,
        const std::u16string& appFolder);
    WordApplication(bool useWord, OfficeDialogCallback dialogWatcher, uintptr_t callbackContext,
        const std::u16string& appFolder, std::shared_ptr<office::word::ApplicationSource> source);
    WordApplication(const WordApplication&) = delete;
    WordApplication& operator=(const WordApplication&) = delete;
    // Closes no document and does not quit Word.
    ~WordApplication() = default;

    bool Initialize();
    bool Connect();
    void ReadVersion();
    bool AddBlankDocument();
    void CheckDialogs();
    bool OpenDocument(const std::u16string& path);
    void PauseForLargePages();
    bool SaveAsDoc(const std::u16string& path);
    // Throws CriticalDocumentException when there is no current document.
    bool SaveAs(const std::u16string& path);
    void CloseCurrentDocument();
    void CloseMergedDocument();
    void CloseBlankDocument();
    void QuitIfIdle();
    bool AppendFile(const std::u16string& path);
    std::shared_ptr<office::word::Document> CreateMergedDocument();
    void AppendSectionBreak(const std::shared_ptr<office::word::Document>& document);
    void AppendSpacerParagraph(const std::shared_ptr<office::word::Document>& document);
    std::shared_ptr<office::word::Paragraph> GetLastParagraph(const std::shared_ptr<office::word::Document>& document);
    std::shared_ptr<office::word::Range> GetLastParagraphRange(const std::shared_ptr<office::word::Document>& document);
    void ShowDocument();
    bool OpenAndShow(const std::u16string& path);

    // The merged document becomes the current one (SplitFileManager).
    bool HasMergedDocument() const { return mergedDocument != nullptr; }
    void MakeMergedDocumentCurrent();

    bool UsesWord() const { return useWord; }
    int GetWordVersion() const { return wordVersion; }
    const std::u16string& GetTemplatePath() const { return templatePath; }
    const std::u16string& GetBlankDocumentName() const { return blankDocumentName; }
    // The Word in use; null when not connected.
    const std::shared_ptr<office::word::Application>& GetApplication() const { return application; }

    // The file format SaveAs uses for a path: the default format (16) for
    // ".docx" from Word 12 on, and for any extension other than ".doc";
    // Word 97-2003 (0) for ".doc" and, before Word 12, for every path.
    static long FileFormatFor(const std::u16string& path, int wordVersion);
    // The major version a Version string names: its leading integer
    // (blanks and a sign allowed) when that is 11, 12 or 14; 12 otherwise.
    static int MajorVersion(const std::u16string& version);

private:
    std::shared_ptr<office::word::Documents> GetDocuments();

    std::shared_ptr<office::word::ApplicationSource> source;
    std::shared_ptr<office::word::Application> application;
    std::shared_ptr<office::word::Document> currentDocument;
    std::shared_ptr<office::word::Document> mergedDocument;
    std::shared_ptr<office::word::Window> activeWindow;
    std::shared_ptr<office::word::Paragraphs> paragraphs;
    std::shared_ptr<office::word::Document> blankDocument;
    std::u16string blankDocumentName;
    std::u16string templatePath;
    long sectionBreakType = office::word::kSectionBreakNextPage;
    bool useWord;
    int wordVersion = 12;
    // What a watcher of Word's dialogs would report to; on this platform
    // there are no such dialogs to watch (OfficeDialogWatcher).
    [[maybe_unused]] OfficeDialogCallback dialogWatcher;
    [[maybe_unused]] uintptr_t callbackContext;
    std::u16string appFolder;
};

class SplitFileManager {
public:
    SplitFileManager(Common::FileLocker* locker, WordApplication* word) : locker_(locker), word_(word) {}

    // Converts the finished page file to a temporary ".doc" in the working
    // folder and appends it to the merged document. A page file Word cannot
    // open is skipped; throws CriticalPageException when the page cannot be
    // converted or appended.
    void MergePart(const std::u16string& pageFile);
    // Makes the merged document current and saves it; throws
    // CriticalDocumentException when nothing was merged.
    bool SaveMerged(const std::u16string& outputPath);

private:
    Common::FileLocker* locker_;
    WordApplication* word_;
};

// Opens a finished document for the user. With openInWord, in the office
// (`soffice PATH`) when the file exists and there is a display to show it
// on; otherwise, or when that cannot start, in the desktop's program for
// the file (`xdg-open PATH`). Both are started with an argument vector,
// never through a shell, and left running. Always 0.
int ShowResultDocument(const std::u16string& path, bool openInWord);

} // namespace Converter::WordConverter
