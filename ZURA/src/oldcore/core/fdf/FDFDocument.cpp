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
    FDFFieldReader(PDFFile& file, FDFDocument& document) : m_file(file), m_document(document) {}

    PDFObject* Resolve(PDFObject* object)
    {
        if (const auto* reference = PDFObjectCast<PDFObjectReference>(object))
            return m_file.LoadObjByRef(*reference);
        return object;
    }

    // Reads the fields of an array of field dictionaries whose names
    // continue prefix; kFDFBadFDF for a /Kids loop, a nesting too deep or
    // too many fields.
    int32_t ReadFields(const PDFObjectArray& fields, const std::string& prefix, int depth)
    {
        if (depth > Limits::kMaxFormFieldDepth)
            return kFDFBadFDF;
        for (size_t i = 0; i < fields.GetCount(); ++i) {
            if (++m_count > Limits::kMaxFDFFields)
                return kFDFBadFDF;
            PDFObject* element = fields.Get(i);
            int32_t number = -1;
            if (const auto* reference = PDFObjectCast<PDFObjectReference>(element)) {
                number = static_cast<int32_t>(reference->GetNumber());
                // A field that holds itself, at any depth, is a loop.
                if (!m_open.insert(number).second)
                    return kFDFBadFDF;
            }
            const int32_t result = ReadField(Resolve(element), prefix, depth);
            if (number >= 0)
                m_open.erase(number);
            if (result != kFDFOk)
                return result;
        }
        return kFDFOk;
    }

private:
    int32_t ReadField(PDFObject* object, const std::string& prefix, int depth)
    {
        const auto* field = PDFObjectCast<PDFObjectDictionary>(object);
        if (!field)
            return kFDFOk;
        // A field without /T is a part of its parent, under the parent's name.
        std::string name = prefix;
        if (const PDFObjectString* partial = AsString(Resolve(field->Get("T")))) {
            const std::string part = WStringToAnsi(partial->GetTextString());
            name = prefix.empty() ? part : prefix + "." + part;
        }
        const auto* kids = PDFObjectCast<PDFObjectArray>(Resolve(field->Get("Kids")));
        const bool hasKids = kids && kids->GetCount() > 0;
        PDFObject* value = Resolve(field->Get("V"));
        const bool hasValue = value && value->GetType() != EPOT_Null;
        // A group lists its kids; it is a field of its own only with a value.
        if (hasValue || !hasKids)
            AddField(name, value);
        return hasKids ? ReadFields(*kids, name, depth + 1) : kFDFOk;
    }

    void AddField(const std::string& name, const PDFObject* value)
    {
        if (!IsUsableFDFName(name))
            return;
        if (!value || value->GetType() == EPOT_Null) {
            m_document.SetValueIfFirst(name, FDFDocument::ValueKind::None, {});
        } else if (const PDFObjectString* text = AsString(value)) {
            m_document.SetValueIfFirst(name, FDFDocument::ValueKind::String, text->GetBytes());
        } else if (const auto* state = PDFObjectCast<PDFObjectName>(value)) {
            m_document.SetValueIfFirst(name, FDFDocument::ValueKind::Name, state->GetValue());
        } else {
            m_document.SetValueIfFirst(name, FDFDocument::ValueKind::Unusable, {});
        }
    }

    PDFFile& m_file;
    FDFDocument& m_document;
    // Object numbers of the fields being read, from the top down.
    std::set<int32_t> m_open;
    size_t m_count = 0;
};

// The fields as a tree of partial names, in the order of their first use.
struct FDFNameNode {
    std::string part;
    const FDFDocument::Field* field = nullptr;
    std::vector<size_t> kids;
    std::map<std::string, size_t> kidByPart;
};

std::unique_ptr<PDFObjectDictionary> MakeFDFFieldObject(const std::vector<FDFNameNode>& nodes, size_t index)
{
    const FDFNameNode& node = nodes[index];
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    dictionary->Adopt("T", PDFObjectLiteral::FromText(AnsiToWString(node.part)));
    if (node.field && node.field->kind == FDFDocument::ValueKind::String) {
        const std::string& bytes = node.field->bytes;
        // UTF-16 text is binary: hexadecimal keeps it readable and intact.
        const bool utf16 = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
        if (utf16)
            dictionary->Adopt("V", std::make_unique<PDFObjectHexString>(bytes));
        else
            dictionary->Adopt("V", std::make_unique<PDFObjectLiteral>(bytes));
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
    m_fields.clear();
    m_index.clear();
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
            result = reader.ReadFields(*fields, std::string(), 0);
        if (result != kFDFOk) {
            m_fields.clear();
            m_index.clear();
        }
        return result;
    } catch (const std::exception&) {
        // A file the reader cannot go through (memory included) is no FDF
        // this reader can use.
        m_fields.clear();
        m_index.clear();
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
        for (const Field& field : m_fields) {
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
        m_fields[index].kind = kind;
        m_fields[index].bytes = std::move(bytes);
        return true;
    }
    m_index.emplace(name, m_fields.size());
    m_fields.push_back(Field{name, kind, std::move(bytes)});
    return true;
}

void FDFDocument::SetValueIfFirst(const std::string& name, ValueKind kind, std::string bytes)
{
    size_t index = 0;
    if (Find(name, index)) {
        if (m_fields[index].kind == ValueKind::None && kind != ValueKind::None) {
            m_fields[index].kind = kind;
            m_fields[index].bytes = std::move(bytes);
        }
        return;
    }
    SetValue(name, std::move(bytes), kind);
}

bool FDFDocument::Find(const std::string& name, size_t& index) const
{
    const auto found = m_index.find(name);
    if (found == m_index.end())
        return false;
    index = found->second;
    return true;
}

} // namespace Core
