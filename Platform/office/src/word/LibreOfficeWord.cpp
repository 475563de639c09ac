/*
 * Implements Word's object model as thin objects that turn their calls into requests to a
 * LibreOffice process. LoSource starts the process and wraps it in LoApplication; from there
 * LoDocuments hands out documents, and these hand out sections, paragraphs and ranges. Those
 * objects share one Session and carry a document handle plus an index or character positions, so
 * the document's state stays in the office and is asked for anew. Quit, or the end of the
 * application object, empties the Session, and requests from objects still held then raise
 * AutomationError.
 */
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
    // Null once the application has quit or gone. The Session itself lives on as long as some
    // object holds it, so late calls find this null and not a dangling pointer.
    std::unique_ptr<OfficeProcess> process;

    // `answers` is the fewest fields the caller will index; a shorter answer raises here, so
    // callers use [0] or [1] unchecked.
    std::vector<std::string> Call(const std::vector<std::string>& request, size_t answers)
    {
        if (!process)
            throw AutomationError("the office has quit");
        std::vector<std::string> fields = process->Call(request);
        if (fields.size() < answers)
            throw AutomationError("the office bridge answered too little");
        return fields;
    }

    // strtol yields 0 for text that does not begin with a number.
    long Number(const std::vector<std::string>& request)
    {
        return std::strtol(Call(request, 1)[0].c_str(), nullptr, 10);
    }
};

using SessionPtr = std::shared_ptr<Session>;

// A pair of fixed character positions, sent along with each operation. They are not adjusted after
// an insertion or deletion, so a range kept across edits still names the old numbers; fetch a new
// one when the text before it has changed.
class LoRange : public Range {
public:
    LoRange(SessionPtr session, std::string document, long start, long end)
        : session_(std::move(session)), document_(std::move(document)), start_(start), end_(end)
    {
    }

    long Start() override { return start_; }
    void InsertBreak(long type) override { Call("range_break", {std::to_string(type)}); }
    void InsertFile(const std::u16string& path) override { Call("range_insert_file", {BridgePath(path)}); }
    void InsertParagraphAfter() override { Call("range_para_after", {}); }
    void Delete() override { Call("range_delete", {}); }

private:
    // Puts the operation, handle, start and end before the operation's own arguments: a break of
    // type 2 at position 10 goes out as "range_break", the handle, "10", "10", "2".
    void Call(const std::string& operation, const std::vector<std::string>& more)
    {
        std::vector<std::string> request{operation, document_, std::to_string(start_), std::to_string(end_)};
        request.insert(request.end(), more.begin(), more.end());
        session_->Call(request, 0);
    }

    SessionPtr session_;
    std::string document_;
    long start_;
    long end_;
};

// Shared by paragraphs and sections, which differ in the operation name. The answer "120", "180"
// becomes a range from 120 to 180, a snapshot of the moment of the call.
std::shared_ptr<Range> SpanRange(const SessionPtr& session, const std::string& document, const std::string& operation,
    long index)
{
    const std::vector<std::string> span = session->Call({operation, document, std::to_string(index)}, 2);
    return std::make_shared<LoRange>(session, document, std::strtol(span[0].c_str(), nullptr, 10),
        std::strtol(span[1].c_str(), nullptr, 10));
}

// Known by its index alone, which goes out with each request. The object keeps no tie to a
// particular piece of text, so inserting or deleting paragraphs before it calls for a fresh Item.
class LoParagraph : public Paragraph {
public:
    LoParagraph(SessionPtr session, std::string document, long index)
        : session_(std::move(session)), document_(std::move(document)), index_(index)
    {
    }

    std::shared_ptr<Range> GetRange() override { return SpanRange(session_, document_, "para_span", index_); }
    void SetAlignment(long alignment) override { Set("Alignment", std::to_string(alignment)); }
    void SetSpaceBefore(float points) override { Set("SpaceBefore", std::to_string(points)); }
    void SetLineSpacingRule(long rule) override { Set("LineSpacingRule", std::to_string(rule)); }
    void SetLineSpacing(float points) override { Set("LineSpacing", std::to_string(points)); }

private:
    // Values travel as text, and std::to_string writes a float with six decimals: 12.5 points is
    // sent as "12.500000".
    void Set(const std::string& name, const std::string& value)
    {
        session_->Call({"para_set", document_, std::to_string(index_), name, value}, 0);
    }

    SessionPtr session_;
    std::string document_;
    long index_;
};

class LoParagraphs : public Paragraphs {
public:
    LoParagraphs(SessionPtr session, std::string document)
        : session_(std::move(session)), document_(std::move(document))
    {
    }

    long Count() override { return session_->Number({"para_count", document_}); }
    // Counts first, since the last item's index is the count: with 7 paragraphs it is Item(7). A
    // count of 0 gives null, so callers must check.
    std::shared_ptr<Paragraph> Last() override
    {
        const long count = Count();
        return count > 0 ? Item(count) : nullptr;
    }
    // Sends no request, so the index is not checked here.
    std::shared_ptr<Paragraph> Item(long index) override
    {
        return std::make_shared<LoParagraph>(session_, document_, index);
    }

private:
    SessionPtr session_;
    std::string document_;
};

// Holds the size as it was when GetPageSetup asked; a later change of the page does not show in
// it.
class LoPageSetup : public PageSetup {
public:
    LoPageSetup(float width, float height) : width_(width), height_(height) {}
    float PageWidth() override { return width_; }
    float PageHeight() override { return height_; }

private:
    float width_;
    float height_;
};

class LoSection : public Section {
public:
    LoSection(SessionPtr session, std::string document, long index)
        : session_(std::move(session)), document_(std::move(document)), index_(index)
    {
    }

    std::shared_ptr<Range> GetRange() override { return SpanRange(session_, document_, "sect_span", index_); }
    // Width and height come from one request, so the two values belong together.
    std::shared_ptr<PageSetup> GetPageSetup() override
    {
        const std::vector<std::string> size = session_->Call({"sect_page", document_, std::to_string(index_)}, 2);
        return std::make_shared<LoPageSetup>(std::strtof(size[0].c_str(), nullptr),
            std::strtof(size[1].c_str(), nullptr));
    }

private:
    SessionPtr session_;
    std::string document_;
    long index_;
};

class LoSections : public Sections {
public:
    LoSections(SessionPtr session, std::string document) : session_(std::move(session)), document_(std::move(document))
    {
    }

    long Count() override { return session_->Number({"sect_count", document_}); }
    // Unlike LoParagraphs::Last, this asks for no count and so does not answer null.
    std::shared_ptr<Section> First() override { return Item(1); }
    std::shared_ptr<Section> Item(long index) override
    {
        return std::make_shared<LoSection>(session_, document_, index);
    }

private:
    SessionPtr session_;
    std::string document_;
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

// The handle is the text the bridge answered for this document. Dropping the object sends nothing:
// the document stays open until Close is called or the office ends.
class LoDocument : public Document {
public:
    LoDocument(SessionPtr session, std::string handle) : session_(std::move(session)), handle_(std::move(handle)) {}

    std::u16string FullName() override
    {
        // A name that Utf16 cannot convert comes back empty; a failed request still raises.
        return charsetkit::Utf16(session_->Call({"fullname", handle_}, 1)[0]).value_or(std::u16string());
    }
    std::shared_ptr<Sections> GetSections() override { return std::make_shared<LoSections>(session_, handle_); }
    std::shared_ptr<Paragraphs> GetParagraphs() override { return std::make_shared<LoParagraphs>(session_, handle_); }
    std::shared_ptr<Window> GetActiveWindow() override { return std::make_shared<LoWindow>(); }
    void Repaginate() override { session_->Call({"repaginate", handle_}, 0); }
    std::shared_ptr<Range> GetRange(long start, long end) override
    {
        return std::make_shared<LoRange>(session_, handle_, start, end);
    }
    // BridgePath runs before the request is sent, so a refused file name leaves the office
    // untouched.
    void SaveAs(const std::u16string& path, long fileFormat) override
    {
        session_->Call({"save", handle_, BridgePath(path), std::to_string(fileFormat)}, 0);
    }
    // The request carries just the handle; the saveChanges argument is not passed on.
    void Close(long) override { session_->Call({"close", handle_}, 0); }

private:
    SessionPtr session_;
    std::string handle_;
};

class LoDocuments : public Documents {
public:
    explicit LoDocuments(SessionPtr session) : session_(std::move(session)) {}

    long Count() override { return session_->Number({"count"}); }
    std::shared_ptr<Document> Item(long index) override
    {
        return Made(session_->Call({"item", std::to_string(index)}, 1));
    }
    // An omitted template is sent as an empty second field, so the request has the same shape
    // either way.
    std::shared_ptr<Document> Add(const std::optional<std::u16string>& templatePath, bool) override
    {
        // Documents of a headless office are never visible.
        return Made(session_->Call({"add", templatePath ? BridgePath(*templatePath) : std::string()}, 1));
    }
    // An omitted `visible` counts as true and is sent as "1". The conversion prompt setting is not
    // passed on.
    std::shared_ptr<Document> Open(const std::u16string& path, std::optional<bool>,
        std::optional<bool> visible) override
    {
        return Made(session_->Call({"open", BridgePath(path), visible.value_or(true) ? "1" : "0"}, 1));
    }

private:
    // Its callers ask Call for at least one field, so answer[0] exists. A failed request has
    // raised before this point, so the result is not null.
    std::shared_ptr<Document> Made(const std::vector<std::string>& answer)
    {
        return std::make_shared<LoDocument>(session_, answer[0]);
    }

    SessionPtr session_;
};

// Decides how long the office lives: the other objects share the Session, but this one empties it.
class LoApplication : public Application {
public:
    explicit LoApplication(std::unique_ptr<OfficeProcess> process) : session_(std::make_shared<Session>())
    {
        session_->process = std::move(process);
    }
    // The office ends with the last reference to its application, even
    // when objects of it are still held.
    ~LoApplication() override { session_->process.reset(); }

    std::shared_ptr<Documents> GetDocuments() override { return std::make_shared<LoDocuments>(session_); }
    std::u16string Version() override
    {
        return charsetkit::Utf16(session_->Call({"version"}, 1)[0]).value_or(std::u16string());
    }
    // An inch has 72 points: a width of 595.3 points is about 8.27 inches.
    float PointsToInches(float points) override { return points / 72.0f; }
    // A headless office has no window to bring forward.
    void Activate() override {}
    // The orderly quit comes before the reset, which destroys the process object. A second Quit
    // raises, as do requests from objects still held.
    void Quit() override
    {
        if (!session_->process)
            throw AutomationError("the office has quit");
        session_->process->Quit();
        session_->process.reset();
    }

    // The pointer is borrowed and becomes invalid when the application quits or is destroyed.
    const OfficeProcess* Process() const { return session_->process.get(); }

private:
    SessionPtr session_;
};

// Keeps its own copy of the options, so each StartNew launches a separate office with the same
// settings.
class LoSource : public ApplicationSource {
public:
    explicit LoSource(const OfficeOptions& options) : options_(options) {}

    // Attaching to a running office would share the user's profile and
    // documents: a conversion always starts an office of its own.
    std::shared_ptr<Application> GetRunning() override { return nullptr; }
    std::shared_ptr<Application> StartNew() override
    {
        std::unique_ptr<OfficeProcess> process = OfficeProcess::Start(options_, &lastError_);
        if (!process)
            return nullptr;
        return std::make_shared<LoApplication>(std::move(process));
    }

private:
    OfficeOptions options_;
    std::string lastError_;
};

} // namespace

std::shared_ptr<ApplicationSource> MakeLibreOfficeWord(const OfficeOptions& options)
{
    return std::make_shared<LoSource>(options);
}

const OfficeProcess* OfficeProcessOf(const std::shared_ptr<Application>& application)
{
    // A null application or one of another class makes the cast give null; one that has quit
    // passes the cast, but its Process() is null.
    const auto* office = dynamic_cast<const LoApplication*>(application.get());
    return office != nullptr ? office->Process() : nullptr;
}

} // namespace office::word
