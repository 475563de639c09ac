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
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

using Fake = RecordingWord;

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

class FakeRange : public Range {
public:
    FakeRange(Fake& fake, int id, std::string name, long start)
        : m_fake(fake), m_id(id), m_name(std::move(name)), m_start(start)
    {
    }

    long Start() override
    {
        m_fake.Record(m_name + ".Start");
        return m_start;
    }
    void InsertBreak(long type) override
    {
        m_fake.Record(m_name + ".InsertBreak(" + std::to_string(type) + ")");
        RecordingDocument& document = Model(m_fake, m_id);
        ++document.sections;
        ++document.paragraphs;
    }
    void InsertFile(const std::u16string& path) override
    {
        m_fake.Record(m_name + ".InsertFile(" + charsetkit::Utf8Replacing(path) + ")");
        RecordingDocument& document = Model(m_fake, m_id);
        document.sections += m_fake.sectionsPerFile;
        document.paragraphs += m_fake.paragraphsPerFile;
    }
    void InsertParagraphAfter() override
    {
        m_fake.Record(m_name + ".InsertParagraphAfter()");
        ++Model(m_fake, m_id).paragraphs;
    }
    void Delete() override { m_fake.Record(m_name + ".Delete()"); }

private:
    Fake& m_fake;
    int m_id;
    std::string m_name;
    long m_start;
};

class FakeParagraph : public Paragraph {
public:
    FakeParagraph(Fake& fake, int id, long index) : m_fake(fake), m_id(id), m_index(index) {}

    std::shared_ptr<Range> GetRange() override
    {
        m_fake.Record(Name() + ".Range");
        return std::make_shared<FakeRange>(m_fake, m_id, Name() + ".Range", 10 * (m_index - 1));
    }
    void SetAlignment(long value) override { m_fake.Record(Name() + ".Alignment=" + std::to_string(value)); }
    void SetSpaceBefore(float value) override { m_fake.Record(Name() + ".SpaceBefore=" + Float(value)); }
    void SetLineSpacingRule(long value) override
    {
        m_fake.Record(Name() + ".LineSpacingRule=" + std::to_string(value));
    }
    void SetLineSpacing(float value) override { m_fake.Record(Name() + ".LineSpacing=" + Float(value)); }

private:
    std::string Name() const { return DocumentName(m_id) + ".Paragraphs(" + std::to_string(m_index) + ")"; }

    Fake& m_fake;
    int m_id;
    long m_index;
};

class FakeParagraphs : public Paragraphs {
public:
    FakeParagraphs(Fake& fake, int id) : m_fake(fake), m_id(id) {}

    long Count() override
    {
        m_fake.Record(DocumentName(m_id) + ".Paragraphs.Count");
        return Model(m_fake, m_id).paragraphs;
    }
    std::shared_ptr<Paragraph> Last() override
    {
        m_fake.Record(DocumentName(m_id) + ".Paragraphs.Last");
        return std::make_shared<FakeParagraph>(m_fake, m_id, Model(m_fake, m_id).paragraphs);
    }
    std::shared_ptr<Paragraph> Item(long index) override
    {
        m_fake.Record(DocumentName(m_id) + ".Paragraphs.Item(" + std::to_string(index) + ")");
        return std::make_shared<FakeParagraph>(m_fake, m_id, index);
    }

private:
    Fake& m_fake;
    int m_id;
};

class FakePageSetup : public PageSetup {
public:
    FakePageSetup(Fake& fake, int id) : m_fake(fake), m_id(id) {}
    float PageWidth() override { return Model(m_fake, m_id).pageWidth; }
    float PageHeight() override { return Model(m_fake, m_id).pageHeight; }

private:
    Fake& m_fake;
    int m_id;
};

class FakeSection : public Section {
public:
    FakeSection(Fake& fake, int id, long index) : m_fake(fake), m_id(id), m_index(index) {}

    // Section 1 starts at character 0, section k > 1 at 10 x (k - 2) + 1.
    std::shared_ptr<Range> GetRange() override
    {
        return std::make_shared<FakeRange>(m_fake, m_id, Name() + ".Range", m_index > 1 ? 10 * (m_index - 2) + 1 : 0);
    }
    std::shared_ptr<PageSetup> GetPageSetup() override
    {
        m_fake.Record(Name() + ".PageSetup");
        return std::make_shared<FakePageSetup>(m_fake, m_id);
    }

private:
    std::string Name() const { return DocumentName(m_id) + ".Sections(" + std::to_string(m_index) + ")"; }

    Fake& m_fake;
    int m_id;
    long m_index;
};

class FakeSections : public Sections {
public:
    FakeSections(Fake& fake, int id) : m_fake(fake), m_id(id) {}

    long Count() override
    {
        m_fake.Record(DocumentName(m_id) + ".Sections.Count");
        return Model(m_fake, m_id).sections;
    }
    std::shared_ptr<Section> First() override { return std::make_shared<FakeSection>(m_fake, m_id, 1); }
    std::shared_ptr<Section> Item(long index) override
    {
        m_fake.Record(DocumentName(m_id) + ".Sections.Item(" + std::to_string(index) + ")");
        return std::make_shared<FakeSection>(m_fake, m_id, index);
    }

private:
    Fake& m_fake;
    int m_id;
};

class FakeView : public View {
public:
    explicit FakeView(Fake& fake) : m_fake(fake) {}
    void SetDraft(bool draft) override { m_fake.Record("View.Draft=" + Bool(draft)); }
    void SetType(long type) override { m_fake.Record("View.Type=" + std::to_string(type)); }

private:
    Fake& m_fake;
};

class FakeWindow : public Window {
public:
    explicit FakeWindow(Fake& fake) : m_fake(fake) {}
    void SetVisible(bool visible) override { m_fake.Record("Window.Visible=" + Bool(visible)); }
    void Activate() override { m_fake.Record("Window.Activate()"); }
    std::shared_ptr<View> GetView() override { return std::make_shared<FakeView>(m_fake); }

private:
    Fake& m_fake;
};

class FakeDocument : public Document {
public:
    FakeDocument(Fake& fake, int id) : m_fake(fake), m_id(id) {}

    std::u16string FullName() override { return Model(m_fake, m_id).fullName; }
    std::shared_ptr<Sections> GetSections() override { return std::make_shared<FakeSections>(m_fake, m_id); }
    std::shared_ptr<Paragraphs> GetParagraphs() override { return std::make_shared<FakeParagraphs>(m_fake, m_id); }
    std::shared_ptr<Window> GetActiveWindow() override { return std::make_shared<FakeWindow>(m_fake); }
    void Repaginate() override { m_fake.Record(DocumentName(m_id) + ".Repaginate()"); }
    std::shared_ptr<Range> GetRange(long start, long end) override
    {
        const std::string name =
            DocumentName(m_id) + ".Range(" + std::to_string(start) + "," + std::to_string(end) + ")";
        m_fake.Record(name);
        return std::make_shared<FakeRange>(m_fake, m_id, name, start);
    }
    void SaveAs(const std::u16string& path, long fileFormat) override
    {
        m_fake.Record(DocumentName(m_id) + ".SaveAs(" + charsetkit::Utf8Replacing(path)
            + ", FileFormat=" + std::to_string(fileFormat) + ")");
        Model(m_fake, m_id);
        if (m_fake.writesFiles)
            std::ofstream(charsetkit::NativePath(path), std::ios::binary) << "saved by the recording fake\n";
    }
    void Close(long saveChanges) override
    {
        m_fake.Record(DocumentName(m_id) + ".Close(SaveChanges=" + std::to_string(saveChanges) + ")");
        Model(m_fake, m_id);
        auto& documents = m_fake.documents;
        documents.erase(std::remove_if(documents.begin(), documents.end(),
                            [this](const RecordingDocument& document) { return document.id == m_id; }),
            documents.end());
    }

private:
    Fake& m_fake;
    int m_id;
};

class FakeDocuments : public Documents {
public:
    explicit FakeDocuments(Fake& fake) : m_fake(fake) {}

    long Count() override
    {
        m_fake.Record("Documents.Count");
        return static_cast<long>(m_fake.documents.size());
    }
    std::shared_ptr<Document> Item(long index) override
    {
        m_fake.Record("Documents.Item(" + std::to_string(index) + ")");
        if (index < 1 || index > static_cast<long>(m_fake.documents.size()))
            throw AutomationError("no document at that index");
        return std::make_shared<FakeDocument>(m_fake, m_fake.documents[static_cast<size_t>(index - 1)].id);
    }
    std::shared_ptr<Document> Add(const std::optional<std::u16string>& templatePath, bool visible) override
    {
        m_fake.Record("Documents.Add(Template="
            + (templatePath ? charsetkit::Utf8Replacing(*templatePath) : std::string("omitted"))
            + ", Visible=" + Bool(visible) + ")");
        const int id = m_fake.nextId++;
        return Made(id, u"Document" + Utf16Number(id));
    }
    std::shared_ptr<Document> Open(const std::u16string& path, std::optional<bool> confirmConversions,
        std::optional<bool> visible) override
    {
        m_fake.Record("Documents.Open(" + charsetkit::Utf8Replacing(path)
            + ", ConfirmConversions=" + (confirmConversions ? Bool(*confirmConversions) : "omitted")
            + ", Visible=" + (visible ? Bool(*visible) : "omitted") + ")");
        if (m_fake.unopenable.count(path) != 0)
            throw AutomationError("the file cannot be opened");
        if (m_fake.openedAsNull.count(path) != 0)
            return nullptr;
        return Made(m_fake.nextId++, path);
    }

private:
    static std::u16string Utf16Number(int value)
    {
        std::u16string text;
        for (char c : std::to_string(value))
            text += static_cast<char16_t>(c);
        return text;
    }

    std::shared_ptr<Document> Made(int id, const std::u16string& name)
    {
        RecordingDocument document;
        document.id = id;
        document.fullName = name;
        document.pageWidth = m_fake.pageWidth;
        document.pageHeight = m_fake.pageHeight;
        m_fake.documents.push_back(document);
        return std::make_shared<FakeDocument>(m_fake, id);
    }

    Fake& m_fake;
};

class FakeApplication : public Application {
public:
    explicit FakeApplication(Fake& fake) : m_fake(fake) {}

    std::shared_ptr<Documents> GetDocuments() override { return std::make_shared<FakeDocuments>(m_fake); }
    std::u16string Version() override
    {
        m_fake.Record("Application.Version");
        return m_fake.version;
    }
    float PointsToInches(float points) override { return points / 72.0f; }
    void Activate() override { m_fake.Record("Application.Activate()"); }
    void Quit() override
    {
        m_fake.Record("Application.Quit()");
        m_fake.quit = true;
    }

private:
    Fake& m_fake;
};

} // namespace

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
    for (const std::string& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

void RecordingWord::Record(const std::string& line)
{
    log.push_back(line);
    for (const std::string& prefix : failing)
        if (line.compare(0, prefix.size(), prefix) == 0)
            throw AutomationError("a call set up to fail: " + line);
}

RecordingDocument* RecordingWord::Find(int id)
{
    for (RecordingDocument& document : documents)
        if (document.id == id)
            return &document;
    return nullptr;
}

} // namespace office::word
