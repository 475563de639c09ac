/*
 * Stands in for a word processor behind the automation interfaces: handle objects log calls as
 * text lines and change a small model of open documents, both held by one RecordingWord. Control
 * enters at GetRunning or StartNew and goes through the application and its documents to sections,
 * paragraphs and ranges. A handle keeps a plain reference to the RecordingWord, which must
 * therefore outlive it, and finds its document by id on each use of the model. Methods that log do
 * so before changing the model, because Record throws for calls set up to fail and these must
 * leave the model as it was.
 */
#include "office/word/RecordingWord.h"

#include "charsetkit/Strings.h"

#include <charsetkit/Paths.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace office::word {

namespace {

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

std::string Float(float value)
{
    // %g keeps at most six significant digits and drops trailing zeros, so 12.0f is logged as "12"
    // and 1.5f as "1.5"; expected log lines must use that form. The longest such text fits easily
    // in 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

using Fake = RecordingWord;

// Turns an id into the live model entry. A handle can outlast its document, and this lookup is
// what makes its later calls throw AutomationError once Close has removed the entry.
RecordingDocument& Model(Fake& fake, int id)
{
    RecordingDocument* document = fake.Find(id);
    if (document == nullptr)
        throw AutomationError("the document is closed");
    return *document;
}

std::string DocumentName(int id)
{
    return "Document#" + std::to_string(id);
}

// The name and start are fixed when the range is made, so inserting text through it does not move
// what Start reports. The name is the prefix of its log lines: InsertBreak(2) on range (0,0) of
// document 1 logs "Document#1.Range(0,0).InsertBreak(2)".
class FakeRange : public Range {
public:
    FakeRange(Fake& fake, int id, std::string name, long start)
        : fake_(fake), id_(id), name_(std::move(name)), start_(start)
    {
    }

    long Start() override
    {
        fake_.Record(name_ + ".Start");
        return start_;
    }
    void InsertBreak(long type) override
    {
        fake_.Record(name_ + ".InsertBreak(" + std::to_string(type) + ")");
        RecordingDocument& document = Model(fake_, id_);
        // Any break type counts as one new section and one new paragraph; the type shows up only
        // in the log.
        ++document.sections;
        ++document.paragraphs;
    }
    void InsertFile(const std::u16string& path) override
    {
        fake_.Record(name_ + ".InsertFile(" + charsetkit::Utf8Replacing(path) + ")");
        RecordingDocument& document = Model(fake_, id_);
        // The file itself is not read. What it adds comes from the two per-file settings, so with
        // sectionsPerFile at 2 a document of 3 sections grows to 5.
        document.sections += fake_.sectionsPerFile;
        document.paragraphs += fake_.paragraphsPerFile;
    }
    void InsertParagraphAfter() override
    {
        fake_.Record(name_ + ".InsertParagraphAfter()");
        ++Model(fake_, id_).paragraphs;
    }
    void Delete() override { fake_.Record(name_ + ".Delete()"); }

private:
    Fake& fake_;
    int id_;
    std::string name_;
    long start_;
};

class FakeParagraph : public Paragraph {
public:
    FakeParagraph(Fake& fake, int id, long index) : fake_(fake), id_(id), index_(index) {}

    std::shared_ptr<Range> GetRange() override
    {
        fake_.Record(Name() + ".Range");
        // Paragraphs are modelled as 10 characters long, so paragraph 1 starts at 0 and paragraph
        // 3 at 20. The text in the model is not measured.
        return std::make_shared<FakeRange>(fake_, id_, Name() + ".Range", 10 * (index_ - 1));
    }
    void SetAlignment(long value) override { fake_.Record(Name() + ".Alignment=" + std::to_string(value)); }
    void SetSpaceBefore(float value) override { fake_.Record(Name() + ".SpaceBefore=" + Float(value)); }
    void SetLineSpacingRule(long value) override { fake_.Record(Name() + ".LineSpacingRule=" + std::to_string(value)); }
    void SetLineSpacing(float value) override { fake_.Record(Name() + ".LineSpacing=" + Float(value)); }

private:
    std::string Name() const { return DocumentName(id_) + ".Paragraphs(" + std::to_string(index_) + ")"; }

    Fake& fake_;
    int id_;
    long index_;
};

class FakeParagraphs : public Paragraphs {
public:
    FakeParagraphs(Fake& fake, int id) : fake_(fake), id_(id) {}

    long Count() override
    {
        fake_.Record(DocumentName(id_) + ".Paragraphs.Count");
        return Model(fake_, id_).paragraphs;
    }
    std::shared_ptr<Paragraph> Last() override
    {
        fake_.Record(DocumentName(id_) + ".Paragraphs.Last");
        // The index is taken now and kept: with 4 paragraphs this gives paragraph 4, logged as
        // "Paragraphs(4)", and it stays paragraph 4 when more are added later.
        return std::make_shared<FakeParagraph>(fake_, id_, Model(fake_, id_).paragraphs);
    }
    std::shared_ptr<Paragraph> Item(long index) override
    {
        fake_.Record(DocumentName(id_) + ".Paragraphs.Item(" + std::to_string(index) + ")");
        // The index is not checked against the count; a number past the end still gives a handle.
        return std::make_shared<FakeParagraph>(fake_, id_, index);
    }

private:
    Fake& fake_;
    int id_;
};

class FakePageSetup : public PageSetup {
public:
    FakePageSetup(Fake& fake, int id) : fake_(fake), id_(id) {}
    float PageWidth() override { return Model(fake_, id_).pageWidth; }
    float PageHeight() override { return Model(fake_, id_).pageHeight; }

private:
    Fake& fake_;
    int id_;
};

class FakeSection : public Section {
public:
    FakeSection(Fake& fake, int id, long index) : fake_(fake), id_(id), index_(index) {}

    // Section 1 starts at character 0, section k > 1 at 10 x (k - 2) + 1.
    std::shared_ptr<Range> GetRange() override
    {
        // Sections 2 and 3 start at 1 and 11. Getting the range is not logged, but the calls made
        // on it are, under this name.
        return std::make_shared<FakeRange>(fake_, id_, Name() + ".Range", index_ > 1 ? 10 * (index_ - 2) + 1 : 0);
    }
    std::shared_ptr<PageSetup> GetPageSetup() override
    {
        fake_.Record(Name() + ".PageSetup");
        return std::make_shared<FakePageSetup>(fake_, id_);
    }

private:
    std::string Name() const { return DocumentName(id_) + ".Sections(" + std::to_string(index_) + ")"; }

    Fake& fake_;
    int id_;
    long index_;
};

class FakeSections : public Sections {
public:
    FakeSections(Fake& fake, int id) : fake_(fake), id_(id) {}

    long Count() override
    {
        fake_.Record(DocumentName(id_) + ".Sections.Count");
        return Model(fake_, id_).sections;
    }
    // Unlike Item(1), this leaves no line in the log, though the section it gives has the same
    // name and start.
    std::shared_ptr<Section> First() override { return std::make_shared<FakeSection>(fake_, id_, 1); }
    std::shared_ptr<Section> Item(long index) override
    {
        fake_.Record(DocumentName(id_) + ".Sections.Item(" + std::to_string(index) + ")");
        return std::make_shared<FakeSection>(fake_, id_, index);
    }

private:
    Fake& fake_;
    int id_;
};

class FakeView : public View {
public:
    explicit FakeView(Fake& fake) : fake_(fake) {}
    void SetDraft(bool draft) override { fake_.Record("View.Draft=" + Bool(draft)); }
    void SetType(long type) override { fake_.Record("View.Type=" + std::to_string(type)); }

private:
    Fake& fake_;
};

class FakeWindow : public Window {
public:
    explicit FakeWindow(Fake& fake) : fake_(fake) {}
    void SetVisible(bool visible) override { fake_.Record("Window.Visible=" + Bool(visible)); }
    void Activate() override { fake_.Record("Window.Activate()"); }
    std::shared_ptr<View> GetView() override { return std::make_shared<FakeView>(fake_); }

private:
    Fake& fake_;
};

// Handles are made anew on each call, so two of them for one document differ as pointers but share
// its state through the id. The getters for the name, sections, paragraphs and window are not
// logged; Repaginate does nothing but log.
class FakeDocument : public Document {
public:
    FakeDocument(Fake& fake, int id) : fake_(fake), id_(id) {}

    std::u16string FullName() override { return Model(fake_, id_).fullName; }
    std::shared_ptr<Sections> GetSections() override { return std::make_shared<FakeSections>(fake_, id_); }
    std::shared_ptr<Paragraphs> GetParagraphs() override { return std::make_shared<FakeParagraphs>(fake_, id_); }
    std::shared_ptr<Window> GetActiveWindow() override { return std::make_shared<FakeWindow>(fake_); }
    void Repaginate() override { fake_.Record(DocumentName(id_) + ".Repaginate()"); }
    std::shared_ptr<Range> GetRange(long start, long end) override
    {
        const std::string name =
            DocumentName(id_) + ".Range(" + std::to_string(start) + "," + std::to_string(end) + ")";
        fake_.Record(name);
        return std::make_shared<FakeRange>(fake_, id_, name, start);
    }
    void SaveAs(const std::u16string& path, long fileFormat) override
    {
        fake_.Record(DocumentName(id_) + ".SaveAs(" + charsetkit::Utf8Replacing(path)
            + ", FileFormat=" + std::to_string(fileFormat) + ")");
        // The result is dropped on purpose: the lookup is here to throw for a closed document
        // before a file is written. The model's fullName does not change to the new path.
        Model(fake_, id_);
        if (fake_.writesFiles)
            std::ofstream(charsetkit::NativePath(path), std::ios::binary) << "saved by the recording fake\n";
    }
    void Close(long saveChanges) override
    {
        fake_.Record(DocumentName(id_) + ".Close(SaveChanges=" + std::to_string(saveChanges) + ")");
        // Looked up before the erase so that closing a document twice throws, where erasing an id
        // that is gone would pass unnoticed. The second attempt is still in the log.
        Model(fake_, id_);
        auto& documents = fake_.documents;
        // Later documents move down one place while their ids stay. After document 1 of 1, 2, 3 is
        // closed, Documents.Item(1) gives the document with id 2.
        documents.erase(std::remove_if(documents.begin(), documents.end(),
                            [this](const RecordingDocument& document) { return document.id == id_; }),
            documents.end());
    }

private:
    Fake& fake_;
    int id_;
};

class FakeDocuments : public Documents {
public:
    explicit FakeDocuments(Fake& fake) : fake_(fake) {}

    long Count() override
    {
        fake_.Record("Documents.Count");
        return static_cast<long>(fake_.documents.size());
    }
    std::shared_ptr<Document> Item(long index) override
    {
        fake_.Record("Documents.Item(" + std::to_string(index) + ")");
        // Indexes count from 1, so with 2 documents 1 and 2 are accepted, and 0 and 3 throw.
        if (index < 1 || index > static_cast<long>(fake_.documents.size()))
            throw AutomationError("no document at that index");
        return std::make_shared<FakeDocument>(fake_, fake_.documents[static_cast<size_t>(index - 1)].id);
    }
    std::shared_ptr<Document> Add(const std::optional<std::u16string>& templatePath, bool visible) override
    {
        fake_.Record("Documents.Add(Template="
            + (templatePath ? charsetkit::Utf8Replacing(*templatePath) : std::string("omitted"))
            + ", Visible=" + Bool(visible) + ")");
        // One number serves as id and name: with nextId at 3 the document is called "Document3" in
        // the model and "Document#3" in the log. Ids are not taken again after a close, so an old
        // handle cannot reach a newer document.
        const int id = fake_.nextId++;
        return Made(id, u"Document" + Utf16Number(id));
    }
    std::shared_ptr<Document> Open(const std::u16string& path, std::optional<bool> confirmConversions,
        std::optional<bool> visible) override
    {
        fake_.Record("Documents.Open(" + charsetkit::Utf8Replacing(path)
            + ", ConfirmConversions=" + (confirmConversions ? Bool(*confirmConversions) : "omitted")
            + ", Visible=" + (visible ? Bool(*visible) : "omitted") + ")");
        // Paths are matched exactly as given. A path in both sets throws, since this test comes
        // first, and neither outcome uses up an id or adds a document.
        if (fake_.unopenable.count(path) != 0)
            throw AutomationError("the file cannot be opened");
        if (fake_.openedAsNull.count(path) != 0)
            return nullptr;
        return Made(fake_.nextId++, path);
    }

private:
    static std::u16string Utf16Number(int value)
    {
        std::u16string text;
        for (char c : std::to_string(value))
            text += static_cast<char16_t>(c);
        return text;
    }

    // Adds the model entry before making the handle, because the handle's calls look the id up in
    // that list. The page size is copied now, so changing the fake's page size later affects only
    // documents made after that.
    std::shared_ptr<Document> Made(int id, const std::u16string& name)
    {
        RecordingDocument document;
        document.id = id;
        document.fullName = name;
        document.pageWidth = fake_.pageWidth;
        document.pageHeight = fake_.pageHeight;
        fake_.documents.push_back(document);
        return std::make_shared<FakeDocument>(fake_, id);
    }

    Fake& fake_;
};

class FakeApplication : public Application {
public:
    explicit FakeApplication(Fake& fake) : fake_(fake) {}

    std::shared_ptr<Documents> GetDocuments() override { return std::make_shared<FakeDocuments>(fake_); }
    std::u16string Version() override
    {
        fake_.Record("Application.Version");
        return fake_.version;
    }
    // There are 72 points to the inch, so 612 points give 8.5. This conversion is not logged.
    float PointsToInches(float points) override { return points / 72.0f; }
    void Activate() override { fake_.Record("Application.Activate()"); }
    void Quit() override
    {
        fake_.Record("Application.Quit()");
        // Only the flag is set; the open documents stay in the model and existing handles keep
        // working.
        fake_.quit = true;
    }

private:
    Fake& fake_;
};

} // namespace

// Sets up a document as if the user already had it open: it takes an id from the same counter as
// Add and Open but leaves no log line. Its page size is not taken from the fake's settings.
void RecordingWord::AddUserDocument(const std::u16string& fullName)
{
    RecordingDocument document;
    document.id = nextId++;
    document.fullName = fullName;
    documents.push_back(document);
}

std::shared_ptr<Application> RecordingWord::GetRunning()
{
    Record("GetRunning");
    // Null means that no instance is running. The call is logged either way, and each application
    // handle works on the same documents and log.
    return running ? Make() : nullptr;
}

std::shared_ptr<Application> RecordingWord::StartNew()
{
    Record("StartNew");
    return startable ? Make() : nullptr;
}

std::shared_ptr<Application> RecordingWord::Make()
{
    return std::make_shared<FakeApplication>(*this);
}

std::vector<std::string> RecordingWord::Calls(const std::string& prefix) const
{
    std::vector<std::string> found;
    // Gives the matching lines in the order they were logged. An empty prefix matches every line,
    // and a line shorter than the prefix does not match.
    for (const std::string& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

void RecordingWord::Record(const std::string& line)
{
    // Logged before the check, so a call set up to fail can still be found in the log. Failing
    // entries are prefixes: "Document#1" also stops calls on document 10, and an empty entry stops
    // every recorded call.
    log.push_back(line);
    for (const std::string& prefix : failing)
        if (line.compare(0, prefix.size(), prefix) == 0)
            throw AutomationError("a call set up to fail: " + line);
}

// The pointer leads into the documents list, so do not keep it across a call that adds or closes a
// document. Null means the id is not open.
RecordingDocument* RecordingWord::Find(int id)
{
    for (RecordingDocument& document : documents)
        if (document.id == id)
            return &document;
    return nullptr;
}

} // namespace office::word
