// pdfprobe pages FILE [--password PW]: the page count, then one line per page
// (0-based index, effective MediaBox, CropBox, Rotate).
// pdfprobe info FILE [--password PW]: the document information entries, one
// Key=Value line each, text as UTF-8.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_errors.h"

#include "base/Core_Strings.h"
#include "document/Document.h"
#include "pages/PDFPage.h"
#include "cos/PDF_Objects.h"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace pdfprobe {

namespace {

// Opens with the empty password first, then with the one given.
class ProbeDocument : public Core::Document {
public:
    explicit ProbeDocument(std::u16string password) : m_password(std::move(password)) {}
    ~ProbeDocument() override
    {
        StopPageLoader();
        PrintWarnings(GetFile());
    }

    bool Authenticate() override
    {
        if (GetFile().Authenticate(u""))
            return true;
        return !m_password.empty() && GetFile().Authenticate(m_password);
    }

private:
    std::u16string m_password;
};

std::unique_ptr<ProbeDocument> OpenDocument(const std::vector<std::string>& args)
{
    Arguments parsed = ParseArguments(args, {"--password"});
    if (parsed.positional.size() != 1)
        throw UsageError("expected one FILE");
    NoteInputFile(parsed.positional[0]);
    auto document = std::make_unique<ProbeDocument>(Core::Utf8ToWString(parsed.password.value_or(std::string())));
    if (!document->Load(Core::Utf8ToWString(parsed.positional[0]), {}, nullptr))
        throw ProbeError(parsed.password ? "the password does not open the file"
                                         : "the file is encrypted: give its password with --password");
    return document;
}

// Two decimals, independent of the locale.
std::string Fixed(float value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string out(text, result.ptr);
    return out == "-0.00" ? "0.00" : out;
}

// The box with its corners in normalised order.
std::string BoxText(const Math::Rectangle& box)
{
    const float x1 = std::min(box.x1, box.x2), x2 = std::max(box.x1, box.x2);
    const float y1 = std::min(box.y1, box.y2), y2 = std::max(box.y1, box.y2);
    return Fixed(x1) + " " + Fixed(y1) + " " + Fixed(x2) + " " + Fixed(y2);
}

void PrintText(const char* key, const std::u16string& value)
{
    if (!value.empty())
        std::cout << key << '=' << Core::WStringToUtf8(value) << '\n';
}

} // namespace

int RunPages(const std::vector<std::string>& args)
{
    std::unique_ptr<ProbeDocument> document = OpenDocument(args);
    const int32_t count = document->GetPageCount();
    std::cout << "pages " << count << '\n';
    for (int32_t i = 0; i < count; ++i) {
        const Core::PDFPage* page = document->GetPageWithoutLoad(i)->GetPageObject();
        std::cout << i << " media " << BoxText(page->GetMediaBox()) << " crop " << BoxText(page->GetCropBox())
                  << " rotate " << page->GetRotate() << '\n';
    }
    return 0;
}

int RunInfo(const std::vector<std::string>& args)
{
    std::unique_ptr<ProbeDocument> document = OpenDocument(args);
    const Core::FileInfo& info = *document->GetFileInfo();
    PrintText("Title", info.title);
    PrintText("Author", info.author);
    PrintText("Subject", info.subject);
    PrintText("Keywords", info.keywords);
    PrintText("Creator", info.creator);
    PrintText("Producer", info.producer);
    if (info.HasCreationDate())
        std::cout << "CreationDate=" << info.GetCreationDate().ToString() << '\n';
    if (info.HasModDate())
        std::cout << "ModDate=" << info.GetModDate().ToString() << '\n';
    PrintText("Trapped", info.trapped);
    // Entries the document model does not name, when they are text.
    for (const auto& [key, value] : info.GetOtherEntries()) {
        Core::PDFObject* resolved = Core::ResolveObject(value.get(), &document->GetFile());
        if (const Core::PDFObjectString* text = Core::AsString(resolved))
            PrintText(key.c_str(), text->GetTextString());
    }
    return 0;
}

} // namespace pdfprobe
