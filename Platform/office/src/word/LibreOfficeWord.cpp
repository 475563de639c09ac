#include "office/word/LibreOfficeWord.h"

#include "charsetkit/Strings.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace office::word {

namespace {

// A file name as the bridge takes it: UTF-8 text. A name that is not (its
// bytes are not UTF-8) is refused here rather than handed on empty.
std::string BridgePath(const std::u16string& path)
{
    std::optional<std::string> text = charsetkit::Utf8(path);
    if (!text)
        throw AutomationError("the office takes only UTF-8 file names: " + charsetkit::Utf8Replacing(path));
    return *text;
}

// The office of one application, shared by every object it handed out.
struct Session {
    std::unique_ptr<OfficeProcess> process;

    std::vector<std::string> Call(const std::vector<std::string>& request, size_t answers)
    {
        if (!process)
            throw AutomationError("the office has quit");
        std::vector<std::string> fields = process->Call(request);
        if (fields.size() < answers)
            throw AutomationError("the office bridge answered too little");
        return fields;
    }

    long Number(const std::vector<std::string>& request)
    {
        return std::strtol(Call(request, 1)[0].c_str(), nullptr, 10);
    }
};

using SessionPtr = std::shared_ptr<Session>;

class LoRange : public Range {
public:
    LoRange(SessionPtr session, std::string document, long start, long end)
        : m_session(std::move(session)), m_document(std::move(document)), m_start(start), m_end(end)
    {
    }

    long Start() override { return m_start; }
    void InsertBreak(long type) override { Call("range_break", {std::to_string(type)}); }
    void InsertFile(const std::u16string& path) override { Call("range_insert_file", {BridgePath(path)}); }
    void InsertParagraphAfter() override { Call("range_para_after", {}); }
    void Delete() override { Call("range_delete", {}); }

private:
    void Call(const std::string& operation, const std::vector<std::string>& more)
    {
        std::vector<std::string> request{operation, m_document, std::to_string(m_start), std::to_string(m_end)};
        request.insert(request.end(), more.begin(), more.end());
        m_session->Call(request, 0);
    }

    SessionPtr m_session;
    std::string m_document;
    long m_start;
    long m_end;
};

std::shared_ptr<Range> SpanRange(const SessionPtr& session, const std::string& document, const std::string& operation,
    long index)
{
    const std::vector<std::string> span = session->Call({operation, document, std::to_string(index)}, 2);
    return std::make_shared<LoRange>(session, document, std::strtol(span[0].c_str(), nullptr, 10),
        std::strtol(span[1].c_str(), nullptr, 10));
}

class LoParagraph : public Paragraph {
public:
    LoParagraph(SessionPtr session, std::string document, long index)
        : m_session(std::move(session)), m_document(std::move(document)), m_index(index)
    {
    }

    std::shared_ptr<Range> GetRange() override { return SpanRange(m_session, m_document, "para_span", m_index); }
    void SetAlignment(long alignment) override { Set("Alignment", std::to_string(alignment)); }
    void SetSpaceBefore(float points) override { Set("SpaceBefore", std::to_string(points)); }
    void SetLineSpacingRule(long rule) override { Set("LineSpacingRule", std::to_string(rule)); }
    void SetLineSpacing(float points) override { Set("LineSpacing", std::to_string(points)); }

private:
    void Set(const std::string& name, const std::string& value)
    {
        m_session->Call({"para_set", m_document, std::to_string(m_index), name, value}, 0);
    }

    SessionPtr m_session;
    std::string m_document;
    long m_index;
};

class LoParagraphs : public Paragraphs {
public:
    LoParagraphs(SessionPtr session, std::string document)
        : m_session(std::move(session)), m_document(std::move(document))
    {
    }

    long Count() override { return m_session->Number({"para_count", m_document}); }
    std::shared_ptr<Paragraph> Last() override
    {
        const long count = Count();
        return count > 0 ? Item(count) : nullptr;
    }
    std::shared_ptr<Paragraph> Item(long index) override
    {
        return std::make_shared<LoParagraph>(m_session, m_document, index);
    }

private:
    SessionPtr m_session;
    std::string m_document;
};

class LoPageSetup : public PageSetup {
public:
    LoPageSetup(float width, float height) : m_width(width), m_height(height) {}
    float PageWidth() override { return m_width; }
    float PageHeight() override { return m_height; }

private:
    float m_width;
    float m_height;
};

class LoSection : public Section {
public:
    LoSection(SessionPtr session, std::string document, long index)
        : m_session(std::move(session)), m_document(std::move(document)), m_index(index)
    {
    }

    std::shared_ptr<Range> GetRange() override { return SpanRange(m_session, m_document, "sect_span", m_index); }
    std::shared_ptr<PageSetup> GetPageSetup() override
    {
        const std::vector<std::string> size = m_session->Call({"sect_page", m_document, std::to_string(m_index)}, 2);
        return std::make_shared<LoPageSetup>(std::strtof(size[0].c_str(), nullptr),
            std::strtof(size[1].c_str(), nullptr));
    }

private:
    SessionPtr m_session;
    std::string m_document;
    long m_index;
};

class LoSections : public Sections {
public:
    LoSections(SessionPtr session, std::string document)
        : m_session(std::move(session)), m_document(std::move(document))
    {
    }

    long Count() override { return m_session->Number({"sect_count", m_document}); }
    std::shared_ptr<Section> First() override { return Item(1); }
    std::shared_ptr<Section> Item(long index) override
    {
        return std::make_shared<LoSection>(m_session, m_document, index);
    }

private:
    SessionPtr m_session;
    std::string m_document;
};

// A headless office shows no window: its window and view take the calls
// and change nothing.
class LoView : public View {
public:
    void SetDraft(bool) override {}
    void SetType(long) override {}
};

class LoWindow : public Window {
public:
    void SetVisible(bool) override {}
    void Activate() override {}
    std::shared_ptr<View> GetView() override { return std::make_shared<LoView>(); }
};

class LoDocument : public Document {
public:
    LoDocument(SessionPtr session, std::string handle) : m_session(std::move(session)), m_handle(std::move(handle)) {}

    std::u16string FullName() override
    {
        return charsetkit::Utf16(m_session->Call({"fullname", m_handle}, 1)[0]).value_or(std::u16string());
    }
    std::shared_ptr<Sections> GetSections() override { return std::make_shared<LoSections>(m_session, m_handle); }
    std::shared_ptr<Paragraphs> GetParagraphs() override { return std::make_shared<LoParagraphs>(m_session, m_handle); }
    std::shared_ptr<Window> GetActiveWindow() override { return std::make_shared<LoWindow>(); }
    void Repaginate() override { m_session->Call({"repaginate", m_handle}, 0); }
    std::shared_ptr<Range> GetRange(long start, long end) override
    {
        return std::make_shared<LoRange>(m_session, m_handle, start, end);
    }
    void SaveAs(const std::u16string& path, long fileFormat) override
    {
        m_session->Call({"save", m_handle, BridgePath(path), std::to_string(fileFormat)}, 0);
    }
    void Close(long) override { m_session->Call({"close", m_handle}, 0); }

private:
    SessionPtr m_session;
    std::string m_handle;
};

class LoDocuments : public Documents {
public:
    explicit LoDocuments(SessionPtr session) : m_session(std::move(session)) {}

    long Count() override { return m_session->Number({"count"}); }
    std::shared_ptr<Document> Item(long index) override
    {
        return Made(m_session->Call({"item", std::to_string(index)}, 1));
    }
    std::shared_ptr<Document> Add(const std::optional<std::u16string>& templatePath, bool) override
    {
        // Documents of a headless office are never visible.
        return Made(m_session->Call({"add", templatePath ? BridgePath(*templatePath) : std::string()}, 1));
    }
    std::shared_ptr<Document> Open(const std::u16string& path, std::optional<bool>,
        std::optional<bool> visible) override
    {
        return Made(m_session->Call({"open", BridgePath(path), visible.value_or(true) ? "1" : "0"}, 1));
    }

private:
    std::shared_ptr<Document> Made(const std::vector<std::string>& answer)
    {
        return std::make_shared<LoDocument>(m_session, answer[0]);
    }

    SessionPtr m_session;
};

class LoApplication : public Application {
public:
    explicit LoApplication(std::unique_ptr<OfficeProcess> process) : m_session(std::make_shared<Session>())
    {
        m_session->process = std::move(process);
    }
    // The office ends with the last reference to its application, even
    // when objects of it are still held.
    ~LoApplication() override { m_session->process.reset(); }

    std::shared_ptr<Documents> GetDocuments() override { return std::make_shared<LoDocuments>(m_session); }
    std::u16string Version() override
    {
        return charsetkit::Utf16(m_session->Call({"version"}, 1)[0]).value_or(std::u16string());
    }
    float PointsToInches(float points) override { return points / 72.0f; }
    // A headless office has no window to bring forward.
    void Activate() override {}
    void Quit() override
    {
        if (!m_session->process)
            throw AutomationError("the office has quit");
        m_session->process->Quit();
        m_session->process.reset();
    }

    const OfficeProcess* Process() const { return m_session->process.get(); }

private:
    SessionPtr m_session;
};

class LoSource : public ApplicationSource {
public:
    explicit LoSource(const OfficeOptions& options) : m_options(options) {}

    // Attaching to a running office would share the user's profile and
    // documents: a conversion always starts an office of its own.
    std::shared_ptr<Application> GetRunning() override { return nullptr; }
    std::shared_ptr<Application> StartNew() override
    {
        std::unique_ptr<OfficeProcess> process = OfficeProcess::Start(m_options, &m_lastError);
        if (!process)
            return nullptr;
        return std::make_shared<LoApplication>(std::move(process));
    }

private:
    OfficeOptions m_options;
    std::string m_lastError;
};

} // namespace

std::shared_ptr<ApplicationSource> MakeLibreOfficeWord(const OfficeOptions& options)
{
    return std::make_shared<LoSource>(options);
}

const OfficeProcess* OfficeProcessOf(const std::shared_ptr<Application>& application)
{
    const auto* office = dynamic_cast<const LoApplication*>(application.get());
    return office != nullptr ? office->Process() : nullptr;
}

} // namespace office::word
