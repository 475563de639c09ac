// The part of Word's automation object model that the Word converter calls,
// as C++ interfaces. Two implementations exist: a private headless
// LibreOffice (LibreOfficeWord.h) and a recording fake for tests
// (RecordingWord.h). A member that returns an object answers null where
// Word's would give no object; a failed call raises office::AutomationError.
// Arguments that Word's members take as optional are std::optional here:
// empty means "omitted".
#pragma once

#include "office/AutomationError.h"

#include <memory>
#include <optional>
#include <string>

namespace office::word {

class Application;
class Documents;
class Document;
class Sections;
class Section;
class PageSetup;
class Paragraphs;
class Paragraph;
class Range;
class Window;
class View;

// Word's file formats of SaveAs.
inline constexpr long kFormatDocument97 = 0;
inline constexpr long kFormatDocumentDefault = 16;
// Word's break type of a section break that starts on the next page.
inline constexpr long kSectionBreakNextPage = 2;
// Word's line-spacing rule "exactly".
inline constexpr long kLineSpaceExactly = 4;
// Word's print layout view.
inline constexpr long kPrintView = 3;
// Close without saving.
inline constexpr long kDoNotSaveChanges = 0;

class Range {
public:
    virtual ~Range() = default;
    // Character position of the range's start.
    virtual long Start() = 0;
    virtual void InsertBreak(long type) = 0;
    // Inserts the file's content at the range.
    virtual void InsertFile(const std::u16string& path) = 0;
    virtual void InsertParagraphAfter() = 0;
    virtual void Delete() = 0;
};

class Paragraph {
public:
    virtual ~Paragraph() = default;
    virtual std::shared_ptr<Range> GetRange() = 0;
    virtual void SetAlignment(long alignment) = 0;
    virtual void SetSpaceBefore(float points) = 0;
    virtual void SetLineSpacingRule(long rule) = 0;
    virtual void SetLineSpacing(float points) = 0;
};

class Paragraphs {
public:
    virtual ~Paragraphs() = default;
    virtual long Count() = 0;
    virtual std::shared_ptr<Paragraph> Last() = 0;
    // 1-based.
    virtual std::shared_ptr<Paragraph> Item(long index) = 0;
};

class PageSetup {
public:
    virtual ~PageSetup() = default;
    // In points.
    virtual float PageWidth() = 0;
    virtual float PageHeight() = 0;
};

class Section {
public:
    virtual ~Section() = default;
    virtual std::shared_ptr<Range> GetRange() = 0;
    virtual std::shared_ptr<PageSetup> GetPageSetup() = 0;
};

class Sections {
public:
    virtual ~Sections() = default;
    virtual long Count() = 0;
    virtual std::shared_ptr<Section> First() = 0;
    // 1-based.
    virtual std::shared_ptr<Section> Item(long index) = 0;
};

class View {
public:
    virtual ~View() = default;
    virtual void SetDraft(bool draft) = 0;
    virtual void SetType(long type) = 0;
};

class Window {
public:
    virtual ~Window() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void Activate() = 0;
    virtual std::shared_ptr<View> GetView() = 0;
};

class Document {
public:
    virtual ~Document() = default;
    virtual std::u16string FullName() = 0;
    virtual std::shared_ptr<Sections> GetSections() = 0;
    virtual std::shared_ptr<Paragraphs> GetParagraphs() = 0;
    virtual std::shared_ptr<Window> GetActiveWindow() = 0;
    virtual void Repaginate() = 0;
    // The range between two character positions.
    virtual std::shared_ptr<Range> GetRange(long start, long end) = 0;
    virtual void SaveAs(const std::u16string& path, long fileFormat) = 0;
    virtual void Close(long saveChanges) = 0;
};

class Documents {
public:
    virtual ~Documents() = default;
    virtual long Count() = 0;
    // 1-based.
    virtual std::shared_ptr<Document> Item(long index) = 0;
    virtual std::shared_ptr<Document> Add(const std::optional<std::u16string>& templatePath, bool visible) = 0;
    virtual std::shared_ptr<Document> Open(const std::u16string& path, std::optional<bool> confirmConversions,
        std::optional<bool> visible) = 0;
};

class Application {
public:
    virtual ~Application() = default;
    virtual std::shared_ptr<Documents> GetDocuments() = 0;
    virtual std::u16string Version() = 0;
    virtual float PointsToInches(float points) = 0;
    virtual void Activate() = 0;
    virtual void Quit() = 0;
};

// How Word is reached: an instance that is already running, or a new one.
// Both answer null when there is none.
class ApplicationSource {
public:
    virtual ~ApplicationSource() = default;
    virtual std::shared_ptr<Application> GetRunning() = 0;
    virtual std::shared_ptr<Application> StartNew() = 0;
};

} // namespace office::word
