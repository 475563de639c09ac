// convprobe: the converter framework under a driver that prints what the
// page loop hands it.
//
//   convprobe run FILE [--first N] [--last N] [--password PW]
//                 [--cancel-after K] [--partial yes|no]
//       begin, range 0 100, percent P per report, page I CAPTION per
//       exported page (I from 0), finish, end CODE, result CODE (hex).
//   convprobe font NAME... [--serif] [--symbolic]
//       the installed font name each PDF font name maps to, one a line.
//   convprobe phrases FILE PAGE [--password PW]
//       per phrase of page PAGE (from 1): X Y SIZE RRGGBB FLAGS FAMILY | TEXT,
//       the origin in page space, FLAGS of b(old) i(talic) s(troked)
//       f(illed) or "-", a leading "+" when the phrase has the format of the
//       one before.
//
//   convprobe ebook-layout BOOK [--page N] [--text]
//       the e-book laid out into Letter pages (EbookLayoutCommand.cpp).
//
// Exit 0 on success, 1 when the input cannot be handled, 2 on a usage error.
#include "converter/BaseConverter.h"
#include "converter/CellTextParamAnalyser.h"
#include "converter/ConvDocument.h"
#include "converter/CoreEnvironment.h"
#include "converter/FontRepository.h"
#include "converter/TextParams.h"

#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "pages/Page.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The e-book command parses its own arguments.
int EbookLayout(int argc, char** argv);

namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::vector<std::string> positional;
    std::optional<uint32_t> first;
    std::optional<uint32_t> last;
    std::optional<std::string> password;
    std::optional<uint32_t> cancelAfter;
    std::optional<bool> partial;
    bool serif = false;
    bool symbolic = false;
};

uint32_t ParseNumber(const std::string& text, const char* option)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError(std::string(option) + " takes a number from 0 to 4294967295");
    return value;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(word + " needs a value");
            return argv[++i];
        };
        if (word == "--first")
            options.first = ParseNumber(value(), "--first");
        else if (word == "--last")
            options.last = ParseNumber(value(), "--last");
        else if (word == "--password")
            options.password = value();
        else if (word == "--cancel-after")
            options.cancelAfter = ParseNumber(value(), "--cancel-after");
        else if (word == "--partial") {
            const std::string answer = value();
            if (answer != "yes" && answer != "no")
                throw UsageError("--partial takes yes or no");
            options.partial = answer == "yes";
        } else if (word == "--serif")
            options.serif = true;
        else if (word == "--symbolic")
            options.symbolic = true;
        else if (word.rfind("--", 0) == 0)
            throw UsageError("unknown option " + word);
        else
            options.positional.push_back(word);
    }
    return options;
}

std::u16string Wide(const std::string& text)
{
    return Core::Utf8ToWString(text);
}

// The folder whose "resources" folder holds the core's resources:
// ZURA_APP_FOLDER, or the build's own.
std::u16string ApplicationFolder()
{
    const char* folder = std::getenv("ZURA_APP_FOLDER");
    if (folder && *folder)
        return Wide(folder);
    return Wide(std::filesystem::path(ZURA_RESOURCES_DIR).parent_path().string());
}

std::u16string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return Wide(folder && *folder ? folder : "/tmp");
}

void SetUpCore()
{
    Converter::InitCoreEnvironment(TemporaryFolder(), TemporaryFolder(), ApplicationFolder());
}

// --- run -------------------------------------------------------------------

struct RunState {
    uint32_t exported = 0;
    std::optional<uint32_t> cancelAfter;
    bool partialAnswer = false;
};

void SL_STDCALL OnBegin(void*)
{
    std::printf("begin\n");
}

void SL_STDCALL OnEnd(void*, int32_t result)
{
    std::printf("end 0x%x\n", static_cast<unsigned>(result));
}

void SL_STDCALL OnSetRange(void*, int32_t minimum, int32_t maximum)
{
    std::printf("range %d %d\n", minimum, maximum);
}

void SL_STDCALL OnSetPercent(void*, int32_t percent)
{
    std::printf("percent %d\n", percent);
}

uint8_t SL_STDCALL OnIsCancelled(void* context)
{
    const auto* state = static_cast<const RunState*>(context);
    return state->cancelAfter && state->exported >= *state->cancelAfter ? 1 : 0;
}

uint8_t SL_STDCALL OnPartialSave(uintptr_t value)
{
    const auto* state = reinterpret_cast<const RunState*>(value);
    std::printf("partial %s\n", state->partialAnswer ? "yes" : "no");
    return state->partialAnswer ? 1 : 0;
}

// Prepares nothing, prints each exported page and, after a cancel, asks
// whether the pages exported so far are kept.
class ProbeConverter : public Converter::BaseConverter {
public:
    ProbeConverter(const Converter::ConvertParameters& parameters, RunState& state)
        : BaseConverter(parameters), m_state(state)
    {
    }

    bool Prepare() override { return true; }

    void ExportPage(Converter::PageContext& context) override
    {
        std::u16string caption;
        GetPageCaption(caption);
        std::printf("page %u %s\n", context.pageIndex, Core::WStringToUtf8(caption).c_str());
        ++m_state.exported;
    }

    void Finish() override
    {
        std::printf("finish\n");
        if (!GetProgressMonitor()->IsCancelled() || m_state.exported == 0 || !GetPartialSaveCallback())
            return;
        SetPartialResultSaved(GetPartialSaveCallback()(GetPartialSaveValue()) != 0);
    }

    void CreateCellTextParamAnalyser(std::shared_ptr<Converter::BaseCellTextParamAnalyser>& analyser) override
    {
        analyser = std::make_shared<Converter::CellTextParamAnalyser>();
    }

private:
    RunState& m_state;
};

int Run(const Options& options)
{
    if (options.positional.size() != 1)
        throw UsageError("expected one FILE");
    RunState state;
    state.cancelAfter = options.cancelAfter;
    state.partialAnswer = options.partial.value_or(false);

    Converter::ProgressCallbacks callbacks{};
    callbacks.Begin = OnBegin;
    callbacks.End = OnEnd;
    callbacks.SetRange = OnSetRange;
    callbacks.SetPercent = OnSetPercent;
    callbacks.IsCancelled = OnIsCancelled;

    const std::u16string input = Wide(options.positional[0]);
    const std::u16string password = Wide(options.password.value_or(std::string()));
    const std::u16string temporary = TemporaryFolder();
    const std::u16string application = ApplicationFolder();
    Converter::ConvertParameters parameters;
    parameters.inputPath = input.c_str();
    parameters.firstPage = options.first.value_or(0);
    parameters.lastPage = options.last.value_or(0xFFFFFFFFu);
    parameters.progress = &callbacks;
    parameters.progressContext = &state;
    parameters.password = password.c_str();
    parameters.applicationDataFolder = temporary.c_str();
    parameters.temporaryFolder = temporary.c_str();
    parameters.applicationFolder = application.c_str();
    parameters.partialSave = OnPartialSave;
    parameters.callerValue = reinterpret_cast<uintptr_t>(&state);

    ProbeConverter converter(parameters, state);
    const int32_t result = converter.Run();
    std::printf("result 0x%x\n", static_cast<unsigned>(result));
    if (!converter.OpenFailure().empty())
        std::fprintf(stderr, "convprobe: the input did not open: %s\n", converter.OpenFailure().c_str());
    return 0;
}

// --- font ------------------------------------------------------------------

int Font(const Options& options)
{
    if (options.positional.empty())
        throw UsageError("expected a font NAME");
    SetUpCore();
    const auto repository = Converter::CreateFontRepository();
    for (const std::string& name : options.positional) {
        const std::u16string installed = repository->GetFontName(Wide(name), options.serif, options.symbolic);
        std::printf("%s\n", Core::WStringToUtf8(installed).c_str());
    }
    return 0;
}

// --- phrases ---------------------------------------------------------------

class PhrasePrinter : public Core::PageElementVisitor {
public:
    void VisitPhrase(const std::shared_ptr<Core::PageElement>& element) override
    {
        const auto phrase = std::static_pointer_cast<Core::CPhrase>(element);
        if (phrase->GetSymbols().empty())
            return;
        const Converter::Preprocessing::TextParams params(*phrase, {});
        const bool same = m_previous && Converter::Preprocessing::IsSamePhraseFormat(*m_previous, *phrase);
        const Math::Point origin = phrase->GetGraphicsState().matrix.Transform({0, phrase->GetTextState().rise});
        std::string flags;
        if (params.bold)
            flags += 'b';
        if (params.italic)
            flags += 'i';
        if (params.stroked)
            flags += 's';
        if (params.filled)
            flags += 'f';
        if (flags.empty())
            flags = "-";
        std::printf("%s%.2f %.2f %g %06X %s %s | %s\n", same ? "+" : "", origin.x, origin.y, params.size,
            static_cast<unsigned>(params.fillColor), flags.c_str(), Core::WStringToUtf8(params.family).c_str(),
            Core::WStringToUtf8(params.text).c_str());
        m_previous = phrase;
    }

private:
    std::shared_ptr<Core::CPhrase> m_previous;
};

int Phrases(const Options& options)
{
    if (options.positional.size() != 2)
        throw UsageError("expected FILE PAGE");
    const uint32_t number = ParseNumber(options.positional[1], "PAGE");
    if (number == 0)
        throw UsageError("PAGE counts from 1");
    SetUpCore();
    Converter::ConvDocument document(Wide(options.password.value_or(std::string())));
    if (!document.Load(Wide(options.positional[0]), {}, nullptr))
        throw std::runtime_error("the password does not open the file");
    if (number > static_cast<uint32_t>(document.GetPageCount()))
        throw std::runtime_error("the document has " + std::to_string(document.GetPageCount()) + " pages");
    const auto page = document.GetPageWithoutLoad(static_cast<int32_t>(number - 1));
    page->EnsureLoaded();
    Core::SequenceReadLock content(page);
    if (content.Get()) {
        PhrasePrinter printer;
        printer.VisitSequence(content.Get());
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
        "usage: convprobe run FILE [--first N] [--last N] [--password PW] [--cancel-after K] [--partial yes|no]\n"
        "       convprobe font NAME... [--serif] [--symbolic]\n"
        "       convprobe phrases FILE PAGE [--password PW]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "ebook-layout")
        return EbookLayout(argc, argv);
    try {
        const Options options = ParseOptions(argc, argv);
        if (command == "run")
            return Run(options);
        if (command == "font")
            return Font(options);
        if (command == "phrases")
            return Phrases(options);
        return Usage();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "convprobe: %s\n", e.what());
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "convprobe: %s\n", e.what());
        return 1;
    }
}
