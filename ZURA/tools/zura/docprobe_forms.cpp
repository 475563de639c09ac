// The form commands of docprobe, through the forms table alone.
//   fields FILE [--password PW]: one line per terminal field in tree order,
//     FULLNAME TYPE FLAGS VALUE separated by tabs, as pdfprobe fields prints
//     them (the widgets of every page are read first, so fields only a page
//     lists come last; "-" for no type or an empty value; a tab, line break
//     or backslash in a name or value is written \t, \n, \r or \\).
//   setfield FILE OUT NAME VALUE [--password PW] [--incremental]: applies
//     the value to the text or button field of that full name and saves.
//   edittext FILE OUT NAME START END TEXT [--maxlen N]: on the first widget
//     of the text field, sets MaxLen when given, replaces the characters
//     from START up to END by TEXT, applies the widget's text to the field,
//     prints the text and saves.
//   sign IN OUT (--key KEY.pem --cert CERT.pem | --p12 FILE --pass P)
//     [--field NAME] [--page N --rect X0 Y0 X1 Y1] [--reason TEXT]
//     [--password PW] [--incremental]: signs the signature field of that
//     full name through a host signer, made as a new top-level field with a
//     widget on page N when there is none; without --field, the first
//     unsigned top-level signature field, else a new one.
//   toggle FILE OUT NAME [--times N] [--widget I]: toggles widget I (0
//     unless given) of the button field N times (1 unless given), applies
//     the widget's state as the field's value (so /V follows /AS), prints
//     the state and saves.
//   exportfdf FILE OUT.fdf [--password PW] [--field NAME]... [--exclude]:
//     exports the values of every top-level field (of those named, or of
//     all but those named with --exclude) to an FDF file.
//   importfdf FILE IN.fdf OUT [--password PW] [--incremental]: applies the
//     values of the FDF file and saves.
//   signatures FILE [--signed-version NAME OUT]: one line per top-level
//     signature field: FULLNAME VALID MODIFIED REVISION (VALID "-" for an
//     unsigned field), separated by tabs; with --signed-version the signed
//     part of the file that field NAME signs is written to OUT.
#include "platform/IgnoreError.h"
#include "docprobe.h"

#include <charsetkit/Strings.h>

#include <ZURA/AcroFormHFT.h>

#include <atom/atom.h>

#include <win/CertificateSigner.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>

namespace docprobe {

namespace {

HFTTable Forms()
{
    static const HFTTable table = BindTable(ZURA::kAcroFormServiceName);
    return table;
}

// A field handle released when it goes.
class Field {
public:
    explicit Field(AFPDField handle = nullptr) : handle_(handle) {}
    ~Field() { Reset(); }
    Field(Field&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;
    Field& operator=(Field&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }

    AFPDField get() const { return handle_; }
    AFPDField* out() { return &handle_; }

private:
    void Reset() noexcept
    {
        if (handle_ != nullptr) {
            HFT_ACRO_FORM(Forms(), HFTHandleRelease)(handle_);
            handle_ = nullptr;
        }
    }

    AFPDField handle_;
};

// The text a string-out entry gives: the count first, then the text.
template <class Entry>
std::u16string ReadText(Entry entry, AFPDField field, const char* name)
{
    uint32_t count = 0;
    char16_t none = 0;
    const int32_t first = entry(field, &none, 0, &count);
    if (first != PD_OK && first != PD_BUFFER_TOO_SMALL) {
        Check(first, name);
    }
    std::u16string text(count, u'\0');
    if (count > 0) {
        Check(entry(field, text.data(), count, &count), name);
    }
    return text;
}

std::string Escape(const std::u16string& text)
{
    std::string escaped;
    for (char c : charsetkit::Utf8Replacing(text)) {
        switch (c) {
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\\': escaped += "\\\\"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

std::string TypeName(AFPDField field)
{
    int32_t atom = -1;
    Check(HFT_ACRO_FORM(Forms(), AFPDFieldGetType)(field, &atom), "AFPDFieldGetType");
    const char* text = nullptr;
    return atom != -1 && SLGetStringFromAtom(atom, &text) == 0 && text != nullptr ? text : "";
}

void PrintTerminalFields(AFPDField field, const std::u16string& parentName)
{
    HFTTable table = Forms();
    std::u16string name = ReadText(HFT_ACRO_FORM(table, AFPDFieldGetName), field, "AFPDFieldGetName");
    if (!parentName.empty() || !name.empty()) {
        name = parentName.empty() ? name : parentName + u"." + name;
    }
    int32_t kids = 0;
    Check(HFT_ACRO_FORM(table, AFPDFieldGetNumKids)(field, &kids), "AFPDFieldGetNumKids");
    if (kids > 0) {
        for (int32_t i = 0; i < kids; ++i) {
            Field kid;
            Check(HFT_ACRO_FORM(table, AFPDFieldGetKid)(field, static_cast<uint32_t>(i), kid.out()), "AFPDFieldGetKid");
            PrintTerminalFields(kid.get(), name);
        }
        return;
    }
    const std::string type = TypeName(field);
    int32_t flags = 0;
    Check(HFT_ACRO_FORM(table, AFPDFieldGetFlags)(field, &flags), "AFPDFieldGetFlags");
    const std::u16string value = ReadText(HFT_ACRO_FORM(table, AFPDFieldGetValue), field, "AFPDFieldGetValue");
    std::cout << Escape(name) << '\t' << (type.empty() ? "-" : type) << '\t' << flags << '\t'
              << (value.empty() ? std::string("-") : Escape(value)) << '\n';
}

// Handles on the document's top-level fields, in form order.
std::vector<Field> TopLevelFields(PDDoc doc)
{
    HFTTable table = Forms();
    int32_t count = 0;
    Check(HFT_ACRO_FORM(table, AFPDDocGetNumFields)(doc, &count), "AFPDDocGetNumFields");
    std::vector<Field> fields;
    for (int32_t i = 0; i < count; ++i) {
        Field field;
        Check(HFT_ACRO_FORM(table, AFPDDocGetField)(doc, static_cast<uint32_t>(i), field.out()), "AFPDDocGetField");
        fields.push_back(std::move(field));
    }
    return fields;
}

// An annotation handle released when it goes.
class Annot {
public:
    Annot() = default;
    ~Annot()
    {
        if (handle_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(handle_);
        }
    }
    Annot(const Annot&) = delete;
    Annot& operator=(const Annot&) = delete;

    PDAnnot get() const { return handle_; }
    PDAnnot* out() { return &handle_; }

private:
    PDAnnot handle_ = nullptr;
};

// Reading each page's annotation list makes the form take in the widgets
// that only a page lists.
int32_t PageCountOf(PDDoc doc)
{
    int32_t count = 0;
    Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPageCount)(doc, &count), "PDDocGetPageCount");
    return count;
}

void ReadPageWidgets(PDDoc doc, int32_t pages)
{
    HFTTable table = Docgraph();
    for (int32_t i = 0; i < pages; ++i) {
        PDPage page = nullptr;
        if (HFT_DOCGRAPH(table, PDDocGetPage)(doc, i, &page) != PD_OK || page == nullptr) {
            continue;
        }
        int32_t count = 0;
        HFT_DOCGRAPH(table, PDPageGetAnnotCount)(page, &count);
        HFT_DOCGRAPH(table, HFTHandleRelease)(page);
    }
}

void Save(PDDoc doc, const std::string& path, bool incremental)
{
    const std::u16string out = PathUtf16(path);
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), incremental ? uint32_t{PD_SAVE_INCREMENTAL} : 0u,
        nullptr, out.c_str(), nullptr, nullptr, nullptr};
    Check(HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc, &params), "PDDocSave");
}

Field FieldByName(PDDoc doc, const std::string& name)
{
    Field field;
    const std::u16string wide = Utf16(name);
    const int32_t result = HFT_ACRO_FORM(Forms(), AFPDDocGetFieldByName)(doc, wide.c_str(), field.out());
    if (result != PD_OK && result != PD_MISSING_PART) {
        Check(result, "AFPDDocGetFieldByName");
    }
    return field;
}

bool IsTerminal(AFPDField field)
{
    PDBool terminal = 0;
    Check(HFT_ACRO_FORM(Forms(), AFPDFieldIsTerminal)(field, &terminal), "AFPDFieldIsTerminal");
    return terminal != 0;
}

float Coordinate(const std::string& text)
{
    try {
        size_t used = 0;
        const float value = std::stof(text, &used);
        if (used == text.size()) {
            return value;
        }
    } catch (const std::exception&) {
        platform::IgnoreError("not a number: the usage error below says so");
    }
    throw UsageError("a coordinate must be a number: " + text);
}

// A signer record over the key and certificate; the forms table owns it
// once signing took it.
AFSignerRec MakeSigner(const zura::Invocation& parsed)
{
    const std::optional<std::string> key = parsed.Value("key");
    const std::optional<std::string> certificate = parsed.Value("cert");
    const std::optional<std::string> p12 = parsed.Value("p12");
    if (key.has_value() != certificate.has_value() || key.has_value() == p12.has_value()) {
        throw UsageError("expected --key KEY.pem --cert CERT.pem or --p12 FILE --pass P");
    }
    AFSignerRec signer{};
    std::string error;
    const bool made = p12 ? Win::MakeSignerFromPkcs12(*p12, parsed.Value("pass").value_or(""), signer, error)
                          : Win::MakeSignerFromPem(*key, *certificate, signer, error);
    if (!made) {
        throw ProbeError("cannot use the signing key: " + error);
    }
    return signer;
}

// The first top-level signature field without a signature, or none.
Field FirstBlankSignature(PDDoc doc)
{
    for (Field& field : TopLevelFields(doc)) {
        PDBool blank = 0;
        if (TypeName(field.get()) == "Sig"
            && HFT_ACRO_FORM(Forms(), AFSignatureFieldIsBlank)(field.get(), &blank) == PD_OK && blank != 0) {
            return std::move(field);
        }
    }
    return Field();
}

// A new top-level signature field (renamed when a name is given) with a
// widget on the page over the rectangle.
Field NewSignatureField(PDDoc doc, const zura::Invocation& parsed, const std::optional<std::string>& name)
{
    HFTTable table = Forms();
    Field field;
    Check(HFT_ACRO_FORM(table, AFPDDocCreateSignatureField)(doc, nullptr, 0, field.out()),
        "AFPDDocCreateSignatureField");
    if (name) {
        const std::u16string wide = Utf16(*name);
        Check(HFT_ACRO_FORM(table, AFPDFieldSetName)(field.get(), wide.c_str(), static_cast<uint32_t>(wide.size())),
            "AFPDFieldSetName");
    }
    AFRectRec rect{0, 0, 0, 0};
    if (const std::vector<std::string>& corners = parsed.All("rect"); !corners.empty()) {
        rect =
            AFRectRec{Coordinate(corners[0]), Coordinate(corners[1]), Coordinate(corners[2]), Coordinate(corners[3])};
    }
    const int32_t pageNumber = std::stoi(parsed.Value("page").value_or("1"));
    PDAnnot widget = nullptr;
    Check(HFT_ACRO_FORM(table, AFCreateSignatureWidget)(doc, field.get(), &rect, &widget), "AFCreateSignatureWidget");
    PDPage page = nullptr;
    Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, pageNumber - 1, &page), "PDDocGetPage");
    const int32_t inserted = HFT_DOCGRAPH(Docgraph(), PDPageInsertAnnot)(page, -1, widget);
    HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(page);
    HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(widget);
    Check(inserted, "PDPageInsertAnnot");
    return field;
}

} // namespace

int RunFields(const zura::Invocation& parsed)
{
    Document document(parsed.arguments[0], parsed.Password());
    ReadPageWidgets(document.get(), document.PageCount());
    for (const Field& field : TopLevelFields(document.get())) {
        PrintTerminalFields(field.get(), u"");
    }
    return 0;
}

void ApplyFieldValue(PDDoc doc, const std::string& name, const std::string& text)
{
    Field field = FieldByName(doc, name);
    if (field.get() == nullptr) {
        throw ProbeError("the document has no field named " + name);
    }
    if (!IsTerminal(field.get())) {
        throw ProbeError("field " + name + " is not a terminal field");
    }
    const std::string type = TypeName(field.get());
    if (type != "Tx" && type != "Btn") {
        throw ProbeError("field " + name + " is not a text or button field");
    }
    const std::u16string value = Utf16(text);
    Check(HFT_ACRO_FORM(Forms(), AFPDFieldApplyValue)(field.get(), value.c_str(), static_cast<uint32_t>(value.size()),
              nullptr),
        "AFPDFieldApplyValue");
}

void ImportFDF(PDDoc doc, const std::string& path)
{
    ReadPageWidgets(doc, PageCountOf(doc));
    const std::u16string in = PathUtf16(path);
    const int32_t result = HFT_ACRO_FORM(Forms(), AFPDDocImportFDF)(doc, in.c_str());
    if (result == PD_NOT_FOUND) {
        throw ProbeError("there is no FDF file at " + path);
    }
    Check(result, "AFPDDocImportFDF");
}

std::vector<SignatureState> ReadSignatures(PDDoc doc)
{
    HFTTable table = Forms();
    std::vector<SignatureState> states;
    for (const Field& field : TopLevelFields(doc)) {
        if (TypeName(field.get()) != "Sig") {
            continue;
        }
        SignatureState state;
        state.name = charsetkit::Utf8Replacing(ReadText(HFT_ACRO_FORM(table, AFPDFieldGetName), field.get(),
            "AFPDFieldGetName"));
        PDBool valid = 0, modified = 0;
        const int32_t validity = HFT_ACRO_FORM(table, AFSignatureFieldIsValid)(field.get(), &valid);
        state.valid = validity == PD_OK ? int(valid) : -1;
        Check(HFT_ACRO_FORM(table, AFSignatureFieldIsDocumentModified)(field.get(), &modified),
            "AFSignatureFieldIsDocumentModified");
        state.modified = modified != 0;
        Check(HFT_ACRO_FORM(table, AFSignatureFieldGetRevision)(field.get(), &state.revision),
            "AFSignatureFieldGetRevision");
        states.push_back(state);
    }
    return states;
}

int32_t CountFields(PDDoc doc)
{
    return static_cast<int32_t>(TopLevelFields(doc).size());
}

int RunSetField(const zura::Invocation& parsed)
{
    Document document(parsed.arguments[0], parsed.Password());
    ApplyFieldValue(document.get(), parsed.arguments[2], parsed.arguments[3]);
    Save(document.get(), parsed.arguments[1], parsed.Has("incremental"));
    return 0;
}

namespace {

std::u16string WidgetText(PDAnnot widget)
{
    HFTTable table = Forms();
    uint32_t count = 0;
    char16_t none = 0;
    HFT_ACRO_FORM(table, AFTextWidgetGetText)(widget, &none, 0, &count);
    std::u16string shown(count, u'\0');
    if (count > 0) {
        Check(HFT_ACRO_FORM(table, AFTextWidgetGetText)(widget, shown.data(), count, &count), "AFTextWidgetGetText");
        shown.resize(count);
    }
    return shown;
}

} // namespace

std::string EditFieldText(PDDoc doc, const TextEdit& edit)
{
    ReadPageWidgets(doc, PageCountOf(doc));
    HFTTable table = Forms();
    Field field = FieldByName(doc, edit.field);
    if (field.get() == nullptr) {
        throw ProbeError("the document has no field named " + edit.field);
    }
    if (!IsTerminal(field.get()) || TypeName(field.get()) != "Tx") {
        throw ProbeError("field " + edit.field + " is not a text field");
    }
    Annot held;
    Check(HFT_ACRO_FORM(table, AFPDFieldGetWidget)(field.get(), 0, held.out()), "AFPDFieldGetWidget");
    PDAnnot widget = held.get();
    if (edit.maxLength) {
        Check(HFT_ACRO_FORM(table, AFTextWidgetSetMaxLen)(widget, *edit.maxLength), "AFTextWidgetSetMaxLen");
    }
    // Without a range the whole text is replaced.
    const uint32_t length = static_cast<uint32_t>(WidgetText(widget).size());
    const uint32_t from = edit.from.value_or(0), to = edit.to.value_or(length);
    if (from > to || to > length) {
        throw ProbeError("field " + edit.field + " holds " + std::to_string(length) + " characters: the range "
            + std::to_string(from) + "-" + std::to_string(to) + " is not within them");
    }
    const std::u16string text = Utf16(edit.text);
    Check(HFT_ACRO_FORM(table, AFTextWidgetReplaceText)(widget, from, to, text.c_str(),
              static_cast<uint32_t>(text.size())),
        "AFTextWidgetReplaceText");
    const std::u16string shown = WidgetText(widget);
    Check(HFT_ACRO_FORM(table, AFPDFieldApplyValue)(field.get(), shown.c_str(), static_cast<uint32_t>(shown.size()),
              widget),
        "AFPDFieldApplyValue");
    return charsetkit::Utf8Replacing(shown);
}

int RunEditText(const zura::Invocation& parsed)
{
    Document document(parsed.arguments[0], parsed.Password());
    TextEdit edit;
    edit.field = parsed.arguments[2];
    edit.from = static_cast<uint32_t>(std::stoul(parsed.arguments[3]));
    edit.to = static_cast<uint32_t>(std::stoul(parsed.arguments[4]));
    edit.text = parsed.arguments[5];
    if (const std::optional<std::string> maxLen = parsed.Value("maxlen")) {
        edit.maxLength = static_cast<uint32_t>(std::stoul(*maxLen));
    }
    std::cout << EditFieldText(document.get(), edit) << '\n';
    Save(document.get(), parsed.arguments[1], false);
    return 0;
}

int RunSign(const zura::Invocation& parsed)
{
    Document document(parsed.arguments[0], parsed.Password());
    ReadPageWidgets(document.get(), document.PageCount());
    const std::optional<std::string> name = parsed.Value("field");
    Field field = name ? FieldByName(document.get(), *name) : FirstBlankSignature(document.get());
    if (field.get() == nullptr) {
        field = NewSignatureField(document.get(), parsed, name);
    } else if (TypeName(field.get()) != "Sig" || !IsTerminal(field.get())) {
        throw ProbeError("field " + name.value_or("") + " is not a signature field");
    }
    AFSignerRec signer = MakeSigner(parsed);
    const std::u16string reason = Utf16(parsed.Value("reason").value_or(""));
    const int32_t result = HFT_ACRO_FORM(Forms(), AFSignatureFieldSign)(field.get(), &signer, reason.c_str());
    if (result != PD_OK) {
        signer.release(signer.context);
        Check(result, "AFSignatureFieldSign");
    }
    Save(document.get(), parsed.arguments[1], parsed.Has("incremental"));
    return 0;
}

int RunToggle(const zura::Invocation& parsed)
{
    Document document(parsed.arguments[0], parsed.Password());
    ReadPageWidgets(document.get(), document.PageCount());
    HFTTable table = Forms();
    const std::string& name = parsed.arguments[2];
    Field field = FieldByName(document.get(), name);
    if (field.get() == nullptr || TypeName(field.get()) != "Btn") {
        throw ProbeError("the document has no button field named " + name);
    }
    Annot held;
    Check(HFT_ACRO_FORM(table, AFPDFieldGetWidget)(field.get(), std::stoul(parsed.Value("widget").value_or("0")),
              held.out()),
        "AFPDFieldGetWidget");
    PDAnnot widget = held.get();
    const int times = std::stoi(parsed.Value("times").value_or("1"));
    for (int i = 0; i < times; ++i) {
        Check(HFT_ACRO_FORM(table, AFButtonWidgetToggle)(widget), "AFButtonWidgetToggle");
    }
    int32_t atom = -1;
    Check(HFT_DOCGRAPH(Docgraph(), PDAnnotGetAppearanceState)(widget, &atom), "PDAnnotGetAppearanceState");
    const char* text = nullptr;
    const std::string state = atom != -1 && SLGetStringFromAtom(atom, &text) == 0 && text != nullptr ? text : "";
    const std::u16string value = Utf16(state);
    Check(HFT_ACRO_FORM(table, AFPDFieldApplyValue)(field.get(), value.c_str(), static_cast<uint32_t>(value.size()),
              widget),
        "AFPDFieldApplyValue");
    std::cout << (state.empty() ? "-" : state) << '\n';
    Save(document.get(), parsed.arguments[1], false);
    return 0;
}

int RunExportFDF(const zura::Invocation& parsed)
{
    const bool exclude = parsed.Has("exclude");
    Document document(parsed.arguments[0], parsed.Password());
    HFTTable table = Forms();
    std::vector<Field> listed;
    for (const std::string& name : parsed.All("field")) {
        Field field = FieldByName(document.get(), name);
        if (field.get() == nullptr) {
            throw ProbeError("the document has no field named " + name);
        }
        listed.push_back(std::move(field));
    }
    std::vector<AFPDField> handles;
    for (const Field& field : listed) {
        handles.push_back(field.get());
    }
    AFActionFieldsData list = nullptr;
    Check(HFT_ACRO_FORM(table, AFActionFieldsDataCreate)(document.get(), handles.data(),
              static_cast<uint32_t>(handles.size()), &list),
        "AFActionFieldsDataCreate");
    const std::u16string out = PathUtf16(parsed.arguments[1]);
    // Without --field, every field: the empty list with the exclude flag.
    const int32_t result =
        HFT_ACRO_FORM(table, AFPDDocExportFDF)(document.get(), list, handles.empty() || exclude ? 1 : 0, out.c_str());
    HFT_ACRO_FORM(table, HFTHandleRelease)(list);
    if (result == PD_MISSING_PART) {
        throw ProbeError("a required field is empty: nothing was exported");
    }
    Check(result, "AFPDDocExportFDF");
    return 0;
}

int RunImportFDF(const zura::Invocation& parsed)
{
    Document document(parsed.arguments[0], parsed.Password());
    ImportFDF(document.get(), parsed.arguments[1]);
    Save(document.get(), parsed.arguments[2], parsed.Has("incremental"));
    return 0;
}

int RunSignatures(const zura::Invocation& parsed)
{
    std::optional<std::string> wanted;
    std::string out;
    if (const std::vector<std::string>& version = parsed.All("signed-version"); !version.empty()) {
        wanted = version[0];
        out = version[1];
    }
    Document document(parsed.arguments[0], parsed.Password());
    for (const SignatureState& state : ReadSignatures(document.get())) {
        std::cout << Escape(Utf16(state.name)) << '\t' << (state.valid >= 0 ? std::to_string(state.valid) : "-") << '\t'
                  << int(state.modified) << '\t' << state.revision << '\n';
    }
    if (wanted) {
        Field field = FieldByName(document.get(), *wanted);
        if (field.get() != nullptr) {
            const std::u16string path = PathUtf16(out);
            Check(HFT_ACRO_FORM(Forms(), AFSignatureFieldSaveSignedVersion)(field.get(), path.c_str()),
                "AFSignatureFieldSaveSignedVersion");
        }
    }
    return 0;
}

} // namespace docprobe
