// Reading and writing the form data of FDF files (see FDFDocument.h).
#include "fdf/FDFDocument.h"

#include "base/CoreStrings.h"
#include "base/Core_Exception.h"
#include "base/File.h"
#include "base/Limits.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "fdf/FDFToolkit.h"
#include "file/PDFFile.h"
#include "file/PDF_Xref_Table.h"

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace Core {

namespace {

// How many parts a full name has: one more than its dots.
size_t FDFNamePartCount(const std::string& name)
{
    size_t parts = 1;
    for (char c : name)
        parts += c == '.' ? 1 : 0;
    return parts;
}

bool IsUsableFDFName(const std::string& name)
{
    return !name.empty() && FDFNamePartCount(name) <= static_cast<size_t>(Limits::kMaxFormFieldDepth);
}

// The walk over /Fields and /Kids of a file being read.
class FDFFieldReader {
public:
    FDFFieldReader(PDFFile& file, FDFDocument& document) : file_(file), document_(document) {}

    PDFObject* Resolve(PDFObject* object)
    {
        if (const auto* reference = PDFObjectCast<PDFObjectReference>(object))
            return file_.LoadObjByRef(*reference);
        return object;
    }

    // Reads the fields of an array of field dictionaries whose names
    // continue prefix (none for the top level, where a name is its first
    // part alone); kFDFBadFDF for a /Kids loop, a nesting too deep or too
    // many fields.
    int32_t ReadFields(const PDFObjectArray& fields, const std::optional<std::string>& prefix, int depth)
    {
        if (depth > Limits::kMaxFormFieldDepth)
            return kFDFBadFDF;
        for (size_t i = 0; i < fields.GetCount(); ++i) {
            if (++count_ > Limits::kMaxFDFFields)
                return kFDFBadFDF;
            PDFObject* element = fields.Get(i);
            int32_t number = -1;
            if (const auto* reference = PDFObjectCast<PDFObjectReference>(element)) {
                number = static_cast<int32_t>(reference->GetNumber());
                // A field that holds itself, at any depth, is a loop.
                if (!open_.insert(number).second)
                    return kFDFBadFDF;
            }
            const int32_t result = ReadField(Resolve(element), prefix, depth);
            if (number >= 0)
                open_.erase(number);
            if (result != kFDFOk)
                return result;
        }
        return kFDFOk;
    }

private:
    int32_t ReadField(PDFObject* object, const std::optional<std::string>& prefix, int depth)
    {
        const auto* field = PDFObjectCast<PDFObjectDictionary>(object);
        if (!field)
            return kFDFOk;
        // A field without /T is a part of its parent, under the parent's name.
        std::optional<std::string> name = prefix;
        if (const PDFObjectString* partial = AsString(Resolve(field->Get("T")))) {
            const std::string part = WStringToAnsi(partial->GetTextString());
            name = prefix ? *prefix + "." + part : part;
        }
        const auto* kids = PDFObjectCast<PDFObjectArray>(Resolve(field->Get("Kids")));
        const bool hasKids = kids && kids->GetCount() > 0;
        PDFObject* value = Resolve(field->Get("V"));
        const bool hasValue = value && value->GetType() != EPOT_Null;
        // A group lists its kids; it is a field of its own only with a value.
        if (name && (hasValue || !hasKids))
            AddField(*name, value);
        return hasKids ? ReadFields(*kids, name, depth + 1) : kFDFOk;
    }

    void AddField(const std::string& name, const PDFObject* value)
    {
        if (!IsUsableFDFName(name))
            return;
        if (!value || value->GetType() == EPOT_Null) {
            document_.SetValueIfFirst(name, FDFDocument::ValueKind::None, {});
        } else if (const PDFObjectString* text = AsString(value)) {
            document_.SetValueIfFirst(name, FDFDocument::ValueKind::String, text->GetBytes());
        } else if (const auto* state = PDFObjectCast<PDFObjectName>(value)) {
            document_.SetValueIfFirst(name, FDFDocument::ValueKind::Name, state->GetValue());
        } else {
            document_.SetValueIfFirst(name, FDFDocument::ValueKind::Unusable, {});
        }
    }

    PDFFile& file_;
    FDFDocument& document_;
    // Object numbers of the fields being read, from the top down.
    std::set<int32_t> open_;
    size_t count_ = 0;
};

// The fields as a tree of partial names, in the order of their first use.
struct FDFNameNode {
    std::string part;
    const FDFDocument::Field* field = nullptr;
    std::vector<size_t> kids;
    std::map<std::string, size_t> kidByPart;
};

// A string as the file holds it. FDF files are read by scanning for object
// headers, "endobj" and "trailer", so a literal string that holds "obj",
// "trailer" or bytes other than printable ASCII (a NUL is white space, and
// "1 \0 0 obj" a header) is written in hexadecimal, which cannot.
std::unique_ptr<PDFObjectString> MakeFDFString(const std::string& bytes)
{
    bool literal = bytes.find("obj") == std::string::npos && bytes.find("trailer") == std::string::npos;
    for (size_t i = 0; literal && i < bytes.size(); ++i)
        literal = bytes[i] >= 0x20 && bytes[i] <= 0x7E;
    if (literal)
        return std::make_unique<PDFObjectLiteral>(bytes);
    return std::make_unique<PDFObjectHexString>(bytes);
}

std::unique_ptr<PDFObjectDictionary> MakeFDFFieldObject(const std::vector<FDFNameNode>& nodes, size_t index)
{
    const FDFNameNode& node = nodes[index];
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    dictionary->Adopt("T", MakeFDFString(PDFObjectLiteral::FromText(AnsiToWString(node.part))->GetBytes()));
    if (node.field && node.field->kind == FDFDocument::ValueKind::String) {
        dictionary->Adopt("V", MakeFDFString(node.field->bytes));
    } else if (node.field && node.field->kind == FDFDocument::ValueKind::Name) {
        dictionary->Adopt("V", std::make_unique<PDFObjectName>(node.field->bytes));
    }
    if (!node.kids.empty()) {
        auto kids = std::make_unique<PDFObjectArray>();
        for (size_t kid : node.kids)
            kids->Adopt(MakeFDFFieldObject(nodes, kid));
        dictionary->Adopt("Kids", std::move(kids));
    }
    return dictionary;
}

} // namespace

int32_t FDFDocument::Load(const std::string& path)
{
    std::u16string widePath;
    if (!Common::FromOsPath(path, widePath))
        return kFDFBadParameter;
    fields_.clear();
    index_.clear();
    try {
        PDFFile file;
        try {
            file.Load(widePath, nullptr);
        } catch (const CFile_Exception& error) {
            return error.GetCode() == ECE_FileAccessFailed ? kFDFFileError : kFDFBadFDF;
        }
        FDFFieldReader reader(file, *this);
        const CPDF_Xref_Table* table = file.Get_Xref_Table();
        const auto* catalog =
            PDFObjectCast<PDFObjectDictionary>(reader.Resolve(const_cast<PDFObject*>(table ? table->Get_Root()
                                                                                           : nullptr)));
        const auto* fdf = catalog ? PDFObjectCast<PDFObjectDictionary>(reader.Resolve(catalog->Get("FDF"))) : nullptr;
        if (!fdf)
            return kFDFBadFDF;
        // An FDF without /Fields carries no form data: it reads as empty.
        int32_t result = kFDFOk;
        if (const auto* fields = PDFObjectCast<PDFObjectArray>(reader.Resolve(fdf->Get("Fields"))))
            result = reader.ReadFields(*fields, std::nullopt, 0);
        if (result != kFDFOk) {
            fields_.clear();
            index_.clear();
        }
        return result;
    } catch (const std::exception&) {
        // A file the reader cannot go through (memory included) is no FDF
        // this reader can use.
        fields_.clear();
        index_.clear();
        return kFDFBadFDF;
    }
}

int32_t FDFDocument::Save(const std::string& path) const
{
    std::u16string widePath;
    if (!Common::FromOsPath(path, widePath))
        return kFDFBadParameter;
    std::string bytes;
    try {
        std::vector<FDFNameNode> nodes(1);
        for (const Field& field : fields_) {
            size_t current = 0;
            size_t start = 0;
            for (;;) {
                const size_t dot = field.name.find('.', start);
                std::string part = field.name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
                auto found = nodes[current].kidByPart.find(part);
                size_t next = 0;
                if (found != nodes[current].kidByPart.end()) {
                    next = found->second;
                } else {
                    next = nodes.size();
                    nodes[current].kidByPart.emplace(part, next);
                    nodes[current].kids.push_back(next);
                    nodes.push_back(FDFNameNode{std::move(part), nullptr, {}, {}});
                }
                current = next;
                if (dot == std::string::npos)
                    break;
                start = dot + 1;
            }
            nodes[current].field = &field;
        }
        auto fields = std::make_unique<PDFObjectArray>();
        for (size_t top : nodes[0].kids)
            fields->Adopt(MakeFDFFieldObject(nodes, top));
        auto fdf = std::make_unique<PDFObjectDictionary>();
        fdf->Adopt("Fields", std::move(fields));
        PDFObjectDictionary catalog;
        catalog.Adopt("FDF", std::move(fdf));

        CMemory_Output_Buffer out;
        // The comment of bytes above 127 marks the file as binary for
        // programs that guess from the first lines.
        out.WriteString("%FDF-1.2\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
        catalog.Save(out, true);
        out.WriteString("\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
        bytes = out.TakeString();
    } catch (const std::exception&) {
        return kFDFFileError;
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return kFDFFileError;
    const bool written = Common::WriteFileReplacing(widePath,
        [&bytes](Common::File& file) { return file.WriteAll(bytes.data(), static_cast<int32_t>(bytes.size())); });
    return written ? kFDFOk : kFDFFileError;
}

bool FDFDocument::SetValue(const std::string& name, std::string bytes, ValueKind kind)
{
    if (!IsUsableFDFName(name))
        return false;
    size_t index = 0;
    if (Find(name, index)) {
        fields_[index].kind = kind;
        fields_[index].bytes = std::move(bytes);
        return true;
    }
    index_.emplace(name, fields_.size());
    fields_.push_back(Field{name, kind, std::move(bytes)});
    return true;
}

void FDFDocument::SetValueIfFirst(const std::string& name, ValueKind kind, std::string bytes)
{
    size_t index = 0;
    if (Find(name, index)) {
        if (fields_[index].kind == ValueKind::None && kind != ValueKind::None) {
            fields_[index].kind = kind;
            fields_[index].bytes = std::move(bytes);
        }
        return;
    }
    SetValue(name, std::move(bytes), kind);
}

bool FDFDocument::Find(const std::string& name, size_t& index) const
{
    const auto found = index_.find(name);
    if (found == index_.end())
        return false;
    index = found->second;
    return true;
}

} // namespace Core
