// pdfprobe exportfdf FILE OUT.fdf: writes the values of every form field
// (except NoExport and signature fields) to an FDF file. Fails, writing no
// file, when a Required field is empty or the FDF cannot be written.
//
// pdfprobe importfdf FILE IN.fdf OUT [--incremental]: applies the values of
// an FDF file to the fields of the same names (names no field has are
// skipped) and saves. Fails when the FDF cannot be opened or read.
//
// The widgets of every page are read first, so fields that only a page
// lists (not /Fields) take part too. Failures name the FDF toolkit's
// result code.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "document/FileInfo.h"
#include "fdf/FDFToolkit.h"
#include "forms/AcroForm.h"
#include "forms/FDF.h"
#include "pages/Page.h"

#include <memory>
#include <string>

namespace pdfprobe {

namespace {

std::string FDFResultText(int32_t result)
{
    std::string text;
    switch (result) {
    case Core::kFDFBadParameter: text = "bad parameter"; break;
    case Core::kFDFFileError: text = "file error"; break;
    case Core::kFDFBadFDF: text = "not a usable FDF file"; break;
    case Core::kFDFFieldNotFound: text = "field not found"; break;
    case Core::kFDFBufferTooShort: text = "buffer too short"; break;
    case Core::kFDFNoValue: text = "no value"; break;
    default: text = "unknown result"; break;
    }
    return text + " (FDF result " + std::to_string(result) + ")";
}

// The document's form with the widgets of every page read.
std::shared_ptr<Core::AcroForm> FormWithPageWidgets(ProbeDocument& document)
{
    std::shared_ptr<Core::AcroForm> form = document.GetForm();
    if (!form)
        throw ProbeError("the document has no form");
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        if (std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(i))
            page->GetAnnotations();
    }
    return form;
}

} // namespace

int RunExportFDF(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 2)
        throw UsageError("expected FILE OUT.fdf");
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    std::shared_ptr<Core::AcroForm> form = FormWithPageWidgets(*document);
    std::u16string emptyRequired;
    std::shared_ptr<Core::FDF> fdf = form->ExportFDF({}, false, &emptyRequired);
    if (!fdf)
        throw ProbeError("required field " + Core::WStringToUtf8(emptyRequired) + " has no value; no FDF written");
    const int32_t result = fdf->Save(parsed.arguments[1]);
    if (result != Core::kFDFOk)
        throw ProbeError("cannot write " + parsed.arguments[1] + ": " + FDFResultText(result));
    return 0;
}

int RunImportFDF(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 3)
        throw UsageError("expected FILE IN.fdf OUT");
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    std::shared_ptr<Core::AcroForm> form = FormWithPageWidgets(*document);
    const int32_t result = form->ImportFDF(std::make_shared<Core::FDF>(parsed.arguments[1]));
    if (result != Core::kFDFOk)
        throw ProbeError("cannot import " + parsed.arguments[1] + ": " + FDFResultText(result));
    const int32_t saved = document->Save(Core::Utf8ToWString(parsed.arguments[2]), parsed.Has("incremental"),
        SaveContext(), Core::FileInfoSaveOptions{});
    if (saved != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(saved));
    return 0;
}

} // namespace pdfprobe
