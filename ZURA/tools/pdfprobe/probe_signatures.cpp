// pdfprobe sign FILE OUT (--key KEY.pem --cert CERT.pem | --p12 FILE --pass P)
//     [--field NAME]... [--page N --rect X0 Y0 X1 Y1] [--reason TEXT]
//     [--password PW] [--incremental]:
// signs the signature field of that full name (made as a new top-level
// field when there is none; without --field, the first unsigned signature
// field, else a new one). Several --field options sign several fields, one
// update each. A new field gets a widget on page N (1 unless
// given) over the rectangle (an empty one unless given). The save writes
// the placeholders and signs them. The key's password and the key itself
// are never printed.
//
// pdfprobe verify FILE [--password PW] [--signed-version NAME OUT]: one line
// per terminal signature field, in tree order: FULLNAME STATE REVISION/COUNT
// SIGNER (the signer's common name, "-" when none), separated by tabs;
// STATE is 0 (verifies, the file goes on after the signed range), 1
// (verifies to the end of the file), 2 (does not verify) or 3 (not signed).
// With --signed-version the bytes the field NAME signs are written to OUT.
#include "platform/IgnoreError.h"
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "annots/AnnotationsManager.h"
#include "base/CoreStrings.h"
#include "document/FileInfo.h"
#include "file/SignatureByteRanges.h"
#include "forms/AcroForm.h"
#include "forms/DigSigID.h"
#include "forms/SignatureFormField.h"
#include "forms/SignatureWidgetAnnotation.h"
#include "pages/Page.h"
#include "win/CertificateSigner.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace pdfprobe {

namespace {

const char* const kSignUsage =
    "expected IN OUT (--key KEY.pem --cert CERT.pem | --p12 FILE --pass P) [--field NAME]... "
    "[--page N --rect X0 Y0 X1 Y1] [--reason TEXT] [--password PW] [--incremental]";

struct SignArguments {
    std::string in;
    std::string out;
    std::optional<std::string> key;
    std::optional<std::string> certificate;
    std::optional<std::string> p12;
    std::string p12Password;
    std::vector<std::string> fields;
    int32_t page = 1;
    Math::Rectangle rect;
    std::u16string reason;
    std::optional<std::string> password;
    bool incremental = false;
};

float ParseCoordinate(const std::string& text)
{
    try {
        size_t used = 0;
        const float value = std::stof(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception&) {
        platform::IgnoreError("not a number: the usage error below says so");
    }
    throw UsageError(kSignUsage);
}

SignArguments ParseSignArguments(const zura::Invocation& args)
{
    SignArguments parsed;
    const std::vector<std::string>& positional = args.arguments;
    parsed.key = args.Value("key");
    parsed.certificate = args.Value("cert");
    parsed.p12 = args.Value("p12");
    if (const std::optional<std::string> pass = args.Value("pass"))
        parsed.p12Password = *pass;
    parsed.fields = args.All("field");
    if (const std::optional<std::string> reason = args.Value("reason"))
        parsed.reason = Core::Utf8ToWString(*reason);
    parsed.password = args.Password();
    parsed.incremental = args.Has("incremental");
    if (const std::optional<std::string> page = args.Value("page")) {
        const std::string& text = *page;
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9
            || std::stoi(text) < 1)
            throw UsageError("--page needs a page number from 1");
        parsed.page = std::stoi(text);
    }
    if (const std::vector<std::string>& corners = args.All("rect"); !corners.empty()) {
        const float x0 = ParseCoordinate(corners[0]);
        const float y0 = ParseCoordinate(corners[1]);
        const float x1 = ParseCoordinate(corners[2]);
        const float y1 = ParseCoordinate(corners[3]);
        parsed.rect = Math::Rectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    }
    const bool pem = parsed.key && parsed.certificate;
    if (positional.size() != 2 || pem == parsed.p12.has_value()
        || (parsed.key.has_value() != parsed.certificate.has_value()))
        throw UsageError(kSignUsage);
    parsed.in = positional[0];
    parsed.out = positional[1];
    return parsed;
}

std::shared_ptr<ISignCertificate> MakeHostSigner(const SignArguments& parsed)
{
    AFSignerRec record{};
    std::string error;
    const bool made = parsed.p12 ? Win::MakeSignerFromPkcs12(*parsed.p12, parsed.p12Password, record, error)
                                 : Win::MakeSignerFromPem(*parsed.key, *parsed.certificate, record, error);
    if (!made)
        throw ProbeError("cannot use the signing key: " + error);
    return std::make_shared<Core::_DigSigID>(record);
}

// Every terminal signature field, in tree order.
void CollectSignatureFields(const Core::FormField& field, std::vector<Core::SignatureFormField*>& out)
{
    if (!field.GetKids().empty()) {
        for (const auto& kid : field.GetKids())
            CollectSignatureFields(*kid, out);
        return;
    }
    if (field.GetKind() == Core::kFieldSignature)
        out.push_back(static_cast<Core::SignatureFormField*>(const_cast<Core::FormField*>(&field)));
}

std::vector<Core::SignatureFormField*> SignatureFields(Core::AcroForm& form)
{
    std::vector<Core::SignatureFormField*> fields;
    for (const auto& field : form.GetFields())
        CollectSignatureFields(*field, fields);
    return fields;
}

// A new top-level signature field with a widget on the page.
std::shared_ptr<Core::SignatureFormField> AddSignatureField(ProbeDocument& document, const SignArguments& parsed,
    const std::optional<std::string>& name)
{
    CheckPageInDocument(document, parsed.page);
    std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(parsed.page - 1);
    if (!page)
        throw ProbeError("page " + std::to_string(parsed.page) + " cannot be read");
    Core::AnnotationsManager& annotations = page->GetAnnotations();
    Core::AcroForm& form = *document.GetForm();
    auto field = std::static_pointer_cast<Core::SignatureFormField>(form.CreateSignatureField(nullptr));
    if (name)
        field->SetPartialName(Core::Utf8ToWString(*name));
    auto widget = std::make_shared<Core::SignatureWidgetAnnotation>(document.GetRepository().get(), document.GetRoot(),
        parsed.rect);
    widget->SetField(field);
    field->AddWidget(widget);
    annotations.InsertAnnotation(widget, Core::AnnotationList::Widgets, -1);
    return field;
}

std::shared_ptr<Core::SignatureFormField> FieldToSign(ProbeDocument& document, const SignArguments& parsed,
    const std::optional<std::string>& name)
{
    Core::AcroForm& form = *document.GetForm();
    if (name) {
        std::shared_ptr<Core::FormField> named = form.GetFieldByName(Core::Utf8ToWString(*name));
        if (!named)
            return AddSignatureField(document, parsed, name);
        if (named->GetKind() != Core::kFieldSignature || !named->GetKids().empty())
            throw ProbeError("field " + *name + " is not a signature field");
        auto field = std::static_pointer_cast<Core::SignatureFormField>(named);
        if (field->IsSigned() || field->IsPending())
            throw ProbeError("field " + *name + " is already signed");
        return field;
    }
    for (Core::SignatureFormField* field : SignatureFields(form)) {
        if (!field->IsSigned() && !field->IsPending())
            return std::static_pointer_cast<Core::SignatureFormField>(field->shared_from_this());
    }
    return AddSignatureField(document, parsed, name);
}

// Reading the pages' widgets adds the fields only a page lists (as some
// signing programs leave a new signature field) and links every field's
// widgets.
void ReadPageWidgets(ProbeDocument& document)
{
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        if (std::shared_ptr<Core::Page> page = document.GetPageWithoutLoad(i))
            page->GetAnnotations();
    }
}

} // namespace

int RunSign(const zura::Invocation& args)
{
    const SignArguments parsed = ParseSignArguments(args);
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, parsed.password);
    if (!document->GetForm())
        throw ProbeError("the document has no interactive form");
    ReadPageWidgets(*document);
    std::vector<std::optional<std::string>> names(parsed.fields.begin(), parsed.fields.end());
    if (names.empty())
        names.emplace_back();
    std::vector<std::shared_ptr<Core::SignatureFormField>> fields;
    for (const auto& name : names) {
        std::shared_ptr<Core::SignatureFormField> field = FieldToSign(*document, parsed, name);
        field->SetReason(parsed.reason);
        field->SetCertificate(MakeHostSigner(parsed));
        for (const auto& widget : field->GetWidgets())
            widget->UpdateAppearance();
        fields.push_back(std::move(field));
    }
    const int32_t result =
        document->Save(Core::Utf8ToWString(parsed.out), parsed.incremental, SaveContext(), Core::FileInfoSaveOptions{});
    if (result != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(result));
    for (const auto& field : fields) {
        if (!field->IsSigned())
            throw ProbeError("the signature was not made");
    }
    return 0;
}

int RunVerify(const zura::Invocation& args)
{
    std::optional<std::pair<std::string, std::string>> signedVersion;
    if (const std::vector<std::string>& version = args.All("signed-version"); !version.empty())
        signedVersion.emplace(version[0], version[1]);
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args, "expected FILE [--signed-version NAME OUT]");
    if (!document->GetForm())
        return 0;
    ReadPageWidgets(*document);
    bool copied = false;
    for (Core::SignatureFormField* field : SignatureFields(*document->GetForm())) {
        int32_t revision = 0;
        int32_t count = 0;
        field->GetRevision(revision, count);
        std::shared_ptr<ISignCertificate> certificate = field->GetCertificate();
        const std::u16string signer = certificate ? Core::GetSignerCommonName(certificate) : std::u16string();
        const std::string name = Core::WStringToUtf8(field->GetFullName());
        std::cout << name << '\t' << field->GetState() << '\t' << revision << '/' << count << '\t'
                  << (signer.empty() ? std::string("-") : Core::WStringToUtf8(signer)) << '\n';
        if (signedVersion && signedVersion->first == name) {
            if (!field->SaveSignedVersion(Core::Utf8ToWString(signedVersion->second)))
                throw ProbeError("cannot write the signed version of " + name);
            copied = true;
        }
    }
    if (signedVersion && !copied)
        throw ProbeError("no signature field " + signedVersion->first);
    return 0;
}

} // namespace pdfprobe
