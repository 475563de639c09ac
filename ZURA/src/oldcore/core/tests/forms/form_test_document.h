// A one-page (or two-page) document with an interactive form whose objects
// the test states: the catalog (1) names the form (5), the pages (3, 4)
// list the widgets given, and objects from 10 on are the test's. Opened
// through the document model, so that the form is read as a document reads
// it.
#pragma once

#include "doc_test_document.h"
#include "font_test_util.h"
#include "pdf_test_writer.h"

#include "base/CoreStrings.h"
#include "base/PDFDiagnostics.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "forms/FormField.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace formstest {

// The DR every test form carries: Helv, a standard font.
inline const char* kHelvetica = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>";

struct FormDocument {
    // acroForm: the body of object 5 (empty: no /AcroForm in the catalog);
    // annots1 and annots2: the /Annots arrays of pages 3 and 4 (empty: the
    // page has none, and page 4 exists only when annots2 is given).
    FormDocument(const std::string& name, const std::string& acroForm, const std::map<int, std::string>& objects,
        const std::string& annots1 = "", const std::string& annots2 = "")
    {
        // Widgets measure and draw text with the standard fonts.
        fonttest::UseBuildResources();
        PdfTestWriter writer;
        const bool twoPages = !annots2.empty();
        writer.Object(1,
            acroForm.empty() ? "<</Type/Catalog/Pages 2 0 R>>" : "<</Type/Catalog/Pages 2 0 R/AcroForm 5 0 R>>");
        writer.Object(2,
            twoPages ? "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>" : "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        const auto page = [](const std::string& annots) {
            return "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]"
                + (annots.empty() ? std::string() : "/Annots" + annots) + ">>";
        };
        writer.Object(3, page(annots1));
        if (twoPages)
            writer.Object(4, page(annots2));
        if (!acroForm.empty())
            writer.Object(5, acroForm);
        writer.Object(6, kHelvetica);
        for (const auto& [number, body] : objects)
            writer.Object(number, body);
        path = writer.Write(name + ".pdf", "/Root 1 0 R");
        EXPECT_TRUE(document.Open(path));
    }

    Core::AcroForm& Form() { return *document.GetForm(); }
    std::shared_ptr<Core::FormField> Field(const char16_t* name) { return Form().GetFieldByName(name); }
    Core::PDFFile& File() { return document.GetFile(); }
    Core::PDFObject* Object(int number) { return File().LoadObjByRef(Core::PDFObjectReference(number, 0)); }
    // The diagnostics of the file, one per line.
    std::string Diagnostics()
    {
        std::string text;
        for (const auto& diagnostic : File().GetDiagnostics().Get())
            text += Core::FormatDiagnostic(diagnostic) + "\n";
        return text;
    }
    // Saves the document (incrementally when asked) under the test's binary
    // folder and returns the path.
    std::string Save(const std::string& name, bool incremental = false)
    {
        const std::string out = std::string(ZURA_TEST_BINARY_DIR) + "/" + name + ".pdf";
        EXPECT_EQ(document.Save(Core::Utf8ToWString(out), incremental, nullptr, {}), Core::Document::SaveOk);
        return out;
    }

    // A saved file opened again.
    struct Reopen {
        explicit Reopen(const std::string& path) { EXPECT_TRUE(document.Open(path)); }
        Core::AcroForm& Form() { return *document.GetForm(); }
        std::shared_ptr<Core::FormField> Field(const char16_t* name) { return Form().GetFieldByName(name); }
        Core::PDFObject* Object(int number)
        {
            return document.GetFile().LoadObjByRef(Core::PDFObjectReference(number, 0));
        }
        TestDocument document;
    };

    std::string path;
    TestDocument document;
};

// The full names of the terminal fields (kids without names are parts of
// their field) in tree order, with their values.
inline std::string TerminalFields(const Core::AcroForm& form)
{
    std::string text;
    std::vector<const Core::FormField*> pending;
    for (auto it = form.GetFields().rbegin(); it != form.GetFields().rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        const Core::FormField* field = pending.back();
        pending.pop_back();
        if (!field->HasNamedKids()) {
            text += Core::WStringToUtf8(field->GetFullName()) + "=" + Core::WStringToUtf8(field->GetValue()) + ";";
            continue;
        }
        for (auto it = field->GetKids().rbegin(); it != field->GetKids().rend(); ++it)
            pending.push_back(it->get());
    }
    return text;
}

} // namespace formstest
