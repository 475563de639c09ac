#include "folioin/FolioinConverter.h"

#include "base/Core_Exception.h"
#include "base/ResourcePaths.h"
#include "charsetkit/Paths.h"
#include "charsetkit/Strings.h"
#include "converter/CoreEnvironment.h"
#include "converter/PathFunctions.h"
#include "folioin/EBookManager.h"
#include "folioin/EBookPageWriter.h"
#include "folioin/PageRanges.h"
#include "pages/DocumentPageEdit.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "resource-cache/DocumentRepository.h"

#include <platform/IgnoreError.h>

#include <exception>
#include <filesystem>
#include <malloc.h>
#include <numeric>
#include <pwd.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace Converter {

namespace {

std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

using charsetkit::NativePath;
using charsetkit::WidePath;

// The hardware threads this process may run on (a container or a CPU
// affinity mask may give it fewer than the machine has).
unsigned HardwareThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

const Math::Rectangle kLetter(0, 0, FolioinConverter::kPageWidth, FolioinConverter::kPageHeight);

// A Letter page 0: the template's first page made Letter-sized, or a new
// one when the template holds none.
void PrepareFirstPage(_Document& document)
{
    if (document.GetPageCount() == 0) {
        document.Pages().CreatePageObject(-1, kLetter);
        return;
    }
    if (const auto page = document.GetPage(0)) {
        if (Core::PDFPage* object = page->GetPageObject()) {
            object->SetMediaBox(kLetter);
            object->SetCropBox(kLetter);
        }
    }
}

} // namespace

_Document::~_Document()
{
    // The page loader may still be running; it must stop before the rest of
    // this object goes.
    StopPageLoader();
}

bool _Document::Authenticate()
{
    return true;
}

FolioinConverter::Session::Session(const EBookConvertParameters& parameters)
    : monitor_(parameters.progressCallbacks, parameters.progressContext)
{
    monitor_.Begin();
    monitor_.SetRange(0, 100);
}

FolioinConverter::Session::~Session()
{
    End();
}

void FolioinConverter::Session::End()
{
    if (ended_)
        return;
    ended_ = true;
    monitor_.End(0);
}

FolioinConverter::FolioinConverter(const EBookConvertParameters& parameters, Options options)
    : session_(parameters),
      options_(std::move(options)),
      inputPath_(Text(parameters.inputPath)),
      outputPath_(Text(parameters.outputPath)),
      tempFolder_(Text(parameters.tempFolder)),
      applicationName_(Text(parameters.applicationName))
{
    InitCoreEnvironment(Text(parameters.appDataFolder), tempFolder_, Text(parameters.applicationFolder));
}

FolioinConverter::~FolioinConverter() = default;

int FolioinConverter::WorkerCount(unsigned hardwareThreads)
{
    return hardwareThreads <= 1 ? 1 : static_cast<int>(hardwareThreads - 1);
}

std::u16string FolioinConverter::UserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    std::u16string name;
    if (charsetkit::Utf8ToUtf16(found->pw_name, &name) != 0)
        return {};
    return name;
}

int FolioinConverter::GetProgress() const
{
    if (!manager_ || pagesDone_ == 0 || pageCount_ <= 0)
        return 0;
    return static_cast<int>(static_cast<float>(pagesDone_) / static_cast<float>(pageCount_) * 100.0f);
}

void FolioinConverter::ReportProgress()
{
    session_.Monitor().SetPercent(GetProgress());
}

Core::FileInfoSaveOptions FolioinConverter::Information() const
{
    Core::FileInfoSaveOptions options;
    options.author = author_;
    options.applicationName = applicationName_;
    return options;
}

std::u16string FolioinConverter::TemplatePath() const
{
    return WidePath(NativePath(Core::GetResourcePath(Core::ResourceRootPath)) / "Templates" / "empty.template");
}

bool FolioinConverter::Convert()
{
    const bool done = Run();
    ReportProgress();
    session_.End();
    return done;
}

bool FolioinConverter::LoadPart(int index, std::vector<DocumentInfo>& parts)
{
    DocumentInfo info;
    info.index = index;
    info.document = std::make_shared<_Document>();
    info.templateDocument = std::make_shared<_Document>();
    if (!info.document->Load(TemplatePath(), {}, nullptr) || !info.templateDocument->Load(TemplatePath(), {}, nullptr))
        return false;
    PrepareFirstPage(*info.document);
    PrepareFirstPage(*info.templateDocument);

    auto* repository = dynamic_cast<Core::DocumentRepository*>(info.document->GetRepository().get());
    for (const std::u16string& font : manager_->Storage().Fonts()) {
        if (fontsFailed_)
            break;
        if (font.empty() || !repository) {
            fontsFailed_ = true;
            break;
        }
        std::string path;
        charsetkit::Utf16ToUtf8(font, &path);
        std::shared_ptr<Core::FontResource> made;
        try {
            made = repository->CreateFromFontFile(path, 0);
        } catch (const Core::CFont_Exception&) {
            platform::IgnoreError("a font file FreeType rejects only sets the flag");
        }
        if (!made)
            fontsFailed_ = true;
    }

    info.path = index == 0 ? outputPath_ : MakeTempFilePath(tempFolder_, u"pdf");
    parts.push_back(std::move(info));
    return true;
}

int FolioinConverter::SavePart(DocumentInfo& info)
{
    const int result = info.document->Save(info.path, false, nullptr, Information());
    if (options_.onPartSaved) {
        std::lock_guard<std::mutex> guard(progressLock_);
        options_.onPartSaved(info.index, info.document->GetPageCount());
    }
    return result;
}

bool FolioinConverter::Run()
{
    const int workers = options_.workers > 0 ? options_.workers : WorkerCount(HardwareThreads());
    author_ = UserName();

    const std::u16string folder = tempFolder_ + u"/" + [] {
        std::u16string name;
        charsetkit::Utf8ToUtf16(Common::GenerateUuidString(), &name);
        return name;
    }() + u"/";
    std::filesystem::create_directories(NativePath(folder));

    manager_ = std::make_shared<EBook::EBookManager>(inputPath_, kPageWidth, kPageHeight, folder);
    manager_->SetPageMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    const int loaded = manager_->Load();
    if (loaded != 0) {
        encrypted_ = loaded == 2;
        ReportProgress();
        return false;
    }
    manager_->SetStyleSheet(EBook::GeneralStyleSheet());
    manager_->CollectEmbeddedFonts();

    // The template must open; its first part documents are made the same
    // way, and a part that does not open ends the making of parts.
    {
        _Document probe;
        if (!probe.Load(TemplatePath(), {}, nullptr)) {
            ReportProgress();
            return false;
        }
    }
    std::vector<DocumentInfo> parts;
    for (int k = 0; k < workers; ++k) {
        if (!LoadPart(k, parts)) {
            ReportProgress();
            break;
        }
    }
    if (parts.empty()) {
        ReportProgress();
        return false;
    }
    // Whatever ends the run, the files of the second and later parts go.
    struct PartFiles {
        FolioinConverter& driver;
        std::vector<DocumentInfo>& parts;
        ~PartFiles() { driver.RemoveExtraPartFiles(parts); }
    } partFiles{*this, parts};

    pagesDone_ = 0;
    session_.Monitor().SetPercent(0);

    manager_->Render(kPageWidth - kMarginLeft - kMarginRight, kPageHeight - kMarginTop - kMarginBottom);
    // Reading and laying out the book freed much more than the layout
    // keeps; the workers allocate from heaps of their own and would not
    // reuse it, so it goes back to the system before they start.
    ::malloc_trim(0);
    pageCount_ = manager_->PageCount();
    if (pageCount_ <= 0) {
        ReportProgress();
        return false;
    }

    const auto ranges = EBook::DividePages(pageCount_, static_cast<int>(parts.size()));
    {
        std::vector<std::exception_ptr> errors(ranges.size());
        std::vector<std::thread> threads;
        threads.reserve(ranges.size());
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            threads.emplace_back([this, &parts, &ranges, &errors, k] {
                try {
                    ConvertPageRange(parts[k], ranges[k].first, ranges[k].second);
                } catch (...) {
                    // Kept for the caller's thread, which raises it once
                    // every worker has ended; the others stop early.
                    errors[k] = std::current_exception();
                    abandoned_ = true;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        // What the workers freed stays in their heaps, which the joining
        // and the final save below never allocate from.
        ::malloc_trim(0);
        for (const auto& error : errors) {
            if (error)
                std::rethrow_exception(error);
        }
    }

    if (session_.Monitor().IsCancelled()) {
        ReportProgress();
        return false;
    }
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        if (parts[k].saveResult != 0)
            ReportProgress();
    }

    _Document& first = *parts.front().document;
    for (std::size_t k = 1; k < ranges.size(); ++k) {
        _Document& part = *parts[k].document;
        std::vector<int32_t> pages(static_cast<std::size_t>(part.GetPageCount()));
        std::iota(pages.begin(), pages.end(), 0);
        Core::InsertPageContext context;
        first.InsertPages(part, first.GetPageCount() - 1, pages, context);
        // The joined document holds copies of the part's objects: the part
        // (whose file goes at the end) is not needed for the final save.
        parts[k].document.reset();
        parts[k].templateDocument.reset();
    }
    parts.front().templateDocument.reset();
    EBook::EBookPageWriter::LinkPagesByReference(first);

    const int saved = first.Save(outputPath_, false, nullptr, Information());
    if (options_.onPartSaved)
        options_.onPartSaved(0, first.GetPageCount());
    return saved == 0 && !session_.Monitor().IsCancelled();
}

bool FolioinConverter::ConvertPageRange(DocumentInfo& info, int first, int end)
{
    for (int l = 1; first + l - 1 < end; ++l) {
        if (l > 1) {
            // The part keeps a blank page ready at its end for the next one.
            Core::InsertPageContext context;
            info.document->InsertPages(*info.templateDocument, l - 2, {0}, context);
        }
        std::shared_ptr<EBook::EBookPageLayout> layout;
        {
            std::lock_guard<std::mutex> guard(layoutLock_);
            layout = manager_->GetPageLayout(first + l - 1);
        }
        {
            EBook::EBookPageWriter writer(info.document, layout, info.margins, fontsFailed_);
            writer.WritePage(l - 1);
        }
        ReleaseWrittenPage(*info.document, l - 1);
        {
            std::lock_guard<std::mutex> guard(progressLock_);
            ++pagesDone_;
            if (abandoned_ || session_.Monitor().IsCancelled())
                return false;
            ReportProgress();
        }
        if (l % kSaveEvery == 0)
            SavePart(info);
    }
    info.saveResult = SavePart(info);
    return true;
}

void FolioinConverter::ReleaseWrittenPage(_Document& document, int pageIndex)
{
    // A written page holds its text model (a phrase for every word and
    // every space) and its elements until the part is saved. Its content
    // stream is made now, as the save would make it, and the model goes:
    // the part then holds one page's model at a time, not every page's.
    const auto page = document.Pages().GetDocumentPages().GetPageWithoutLoad(pageIndex);
    if (!page || page->GetLoadState() != Core::PageLoadState::Loaded)
        return;
    page->SaveContent(false);
    page->ReleaseUnheldContent();
}

void FolioinConverter::RemoveExtraPartFiles(std::vector<DocumentInfo>& parts)
{
    for (std::size_t k = 1; k < parts.size(); ++k) {
        // The document lets its file go first.
        parts[k].document.reset();
        std::error_code error;
        std::filesystem::remove(NativePath(parts[k].path), error);
        if (error)
            platform::IgnoreError("a part file that cannot be removed stays in the temporary folder");
    }
}

} // namespace Converter
