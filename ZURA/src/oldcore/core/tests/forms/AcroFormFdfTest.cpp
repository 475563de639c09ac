// The form's FDF export and import: which fields take part (the list,
// NoExport, signatures), Required fields, how values are encoded, and
// what an import applies, skips and reports.
#include "form_test_document.h"
#include "loader_test_util.h"

#include "fdf/FDFToolkit.h"
#include "forms/FDF.h"

#include <gtest/gtest.h>

#include <string>

using namespace Core;
using formstest::FormDocument;
using formstest::TerminalFields;

namespace {

FormDocument ExportForm(const std::string& name, const std::string& requiredValue = "")
{
    return FormDocument(name,
        "<</Fields[10 0 R 20 0 R 30 0 R 40 0 R 50 0 R 60 0 R]/DR<</Font<</Helv 6 0 R>>>>/DA(/Helv 0 Tf 0 g)>>",
        {
            {10, "<</T(a)/Kids[11 0 R 12 0 R]>>"},
            {11, "<</T(b)/FT/Tx/V(one)/Parent 10 0 R/Ff 2>>"},
            {12, "<</T(c)/FT/Tx/V<FEFF03A9006D006500670061>/Parent 10 0 R>>"},
            // A NoExport group hides kids that do not have the flag.
            {20, "<</T(hidden)/Ff 4/Kids[21 0 R]>>"},
            {21, "<</T(kid)/FT/Tx/V(secret)/Parent 20 0 R/Ff 2>>"},
            {30, "<</T(sig)/FT/Sig>>"},
            {40, "<</T(req)/FT/Tx/Ff 2" + (requiredValue.empty() ? std::string() : "/V(" + requiredValue + ")") + ">>"},
            {50, "<</T(empty)/FT/Tx>>"},
            {60, "<</T(pick)/FT/Ch/Opt[(x)(y)]/V(x)>>"},
        });
}

// The names and decoded values of an FDF, "name=value;" in order.
std::string FDFContents(const FDF& fdf)
{
    std::string text;
    auto [result, name] = fdf.FirstFieldName();
    while (result == kFDFOk && name[0] != 0) {
        const auto [valueResult, value] = fdf.GetValue(name);
        std::u16string decoded = PDFObjectLiteral(value).GetTextString();
        decoded = decoded.substr(0, decoded.find(u'\0'));
        text += std::string(name.c_str()) + "=" + (valueResult == kFDFOk ? WStringToUtf8(decoded) : "?") + ";";
        std::tie(result, name) = fdf.NextFieldName(name);
    }
    return text;
}

AcroForm::FieldList ListOf(const char16_t* name)
{
    AcroForm::FieldList list(1);
    list[0].name = name;
    list[0].byName = true;
    return list;
}

} // namespace

TEST(AcroFormFDF, ExportsTheFieldsTheListSelects)
{
    FormDocument form = ExportForm("fdf_export_list", "given");
    std::shared_ptr<FDF> all = form.Form().ExportFDF({}, false);
    ASSERT_TRUE(all);
    EXPECT_EQ(FDFContents(*all), "a.b=one;a.c=\xCE\xA9mega;req=given;empty=;pick=x;");
    // Include with an empty list: an empty FDF, not a failure.
    std::shared_ptr<FDF> none = form.Form().ExportFDF({}, true);
    ASSERT_TRUE(none);
    EXPECT_EQ(FDFContents(*none), "");
    std::shared_ptr<FDF> onlyA = form.Form().ExportFDF(ListOf(u"a"), true);
    ASSERT_TRUE(onlyA);
    EXPECT_EQ(FDFContents(*onlyA), "a.b=one;a.c=\xCE\xA9mega;");
    std::shared_ptr<FDF> allButA = form.Form().ExportFDF(ListOf(u"a"), false);
    ASSERT_TRUE(allButA);
    EXPECT_EQ(FDFContents(*allButA), "req=given;empty=;pick=x;");
}

TEST(AcroFormFDF, ValuesCrossAsTextStringBytes)
{
    FormDocument form = ExportForm("fdf_export_bytes", "given");
    std::shared_ptr<FDF> fdf = form.Form().ExportFDF({}, false);
    ASSERT_TRUE(fdf);
    // Above U+00FF: FE FF and UTF-16BE; otherwise the bytes; both followed
    // by the two zero bytes the value was passed with.
    EXPECT_EQ(fdf->GetValue("a.c").second,
        std::string("\xFE\xFF\x03\xA9\x00m\x00"
                    "e\x00g\x00"
                    "a\x00\x00",
            14));
    EXPECT_EQ(fdf->GetValue("a.b").second, std::string("one\0\0", 5));
}

TEST(AcroFormFDF, EmptyRequiredFieldFailsTheExport)
{
    FormDocument form = ExportForm("fdf_export_required");
    std::u16string failed;
    EXPECT_FALSE(form.Form().ExportFDF({}, false, &failed));
    EXPECT_EQ(WStringToUtf8(failed), "req");
    // Left out of the export, the field does not fail it.
    EXPECT_TRUE(form.Form().ExportFDF(ListOf(u"req"), false));
}

TEST(AcroFormFDF, ImportAppliesKnownNamesAndReportsUnreadableFiles)
{
    loadertest::TempDir dir;
    const std::string path = (dir.Path() / "in.fdf").string();
    {
        FDF source;
        const char omega[] = "\xFE\xFF\x03\xA9\x00m\x00"
                             "e\x00g\x00"
                             "a\x00\x00";
        FDFSetValue(source.GetHandle(), "a.b", omega, false);
        FDFSetValue(source.GetHandle(), "nobody", "x", false);
        FDFSetValue(source.GetHandle(), "req", "Yes", true);
        FDFSetValue(source.GetHandle(), "pick", "y", false);
        ASSERT_EQ(source.Save(path), kFDFOk);
    }
    // A field present without a value clears the field.
    dir.Write("clear.fdf",
        "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(a)/Kids[<</T(c)>>]>>]>>>>\nendobj\n"
        "trailer\n<</Root 1 0 R>>\n");
    FormDocument form = ExportForm("fdf_import", "given");
    EXPECT_EQ(form.Form().ImportFDF(std::make_shared<FDF>(path)), kFDFOk);
    EXPECT_EQ(form.Form().ImportFDF(std::make_shared<FDF>((dir.Path() / "clear.fdf").string())), kFDFOk);
    EXPECT_EQ(TerminalFields(form.Form()), "a.b=\xCE\xA9mega;a.c=;hidden.kid=secret;sig=;req=Yes;empty=;pick=y;");

    dir.Write("bad.fdf", "%FDF-1.2\ngarbage");
    EXPECT_EQ(form.Form().ImportFDF(std::make_shared<FDF>((dir.Path() / "missing.fdf").string())), kFDFFileError);
    EXPECT_EQ(form.Form().ImportFDF(std::make_shared<FDF>((dir.Path() / "bad.fdf").string())), kFDFBadFDF);
    EXPECT_EQ(form.Form().ImportFDF(nullptr), kFDFBadParameter);
}
