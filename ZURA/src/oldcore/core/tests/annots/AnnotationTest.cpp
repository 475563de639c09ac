// The annotation base: reading the common entries (Rect, Contents, NM, M, F,
// AS, AP, Border, C, OC), choosing the appearance drawn, the setters, and
// writing a dictionary that keeps the entries this model does not hold.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"

#include "annots/Annotation.h"
#include "content/RasterImage.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace Core;
using annotstest::Entry;
using annotstest::ParseDictionary;
using annotstest::Written;

namespace {

// Forms 10 to 19 are as wide as their number; 20 holds the integer 6, 21 a
// name, 22 a border array, 23 an optional-content membership, 24 a text.
std::map<int, std::string> Objects()
{
    std::map<int, std::string> objects;
    // The distinct widths let the appearance tests tell which form was chosen: a width of 12 can
    // only have come from object 12.
    for (int n = 10; n < 20; ++n)
        objects[n] = annotstest::FormStream(n);
    // Two tests read this through a reference: as the value of F it gives flags 6, and as an
    // element of a dash array it gives a dash of 6.
    objects[20] = "6";
    objects[21] = "/Six";
    // Three tests point at this array, with different results. As Rect it is refused, as Border it
    // gives radii 1 and 2 with width 3, and as C its three numbers make an RGB colour. A change
    // here has to be carried into all three tables.
    objects[22] = "[1 2 3]";
    objects[23] = "<</Type/OCMD/P/AllOn>>";
    objects[24] = "(indirect)";
    return objects;
}

// Stands for an appearance by the right edge of its form's box, which the tests compare with the
// object number. The -1 covers both a missing appearance and one without an XObject, and cannot be
// mistaken for a form since those are 10 to 19 wide.
float Width(const std::shared_ptr<RasterImage>& appearance)
{
    return appearance && appearance->GetXObject() ? appearance->GetXObject()->GetBBox().x2 : -1;
}

// Keeps the annotation together with the result of LoadDictionary, because the tests also look at
// what a refused load left behind.
struct Loaded {
    std::unique_ptr<Annotation> annotation;
    bool ok = false;
};

// The parsed dictionary is destroyed when this returns. Whatever a test reads from the annotation
// afterwards, such as GetStoredDictionary, therefore has to outlive the dictionary that was passed
// in.
Loaded Load(GraphicsDocument& doc, const std::string& text, const PDFObjectReference* reference = nullptr)
{
    Loaded loaded;
    loaded.annotation = std::make_unique<Annotation>(&doc.repository(), kAnnotOther);
    std::unique_ptr<PDFObjectDictionary> dictionary = ParseDictionary(text);
    // An ASSERT cannot be used in a function that returns a value, so a text that does not parse
    // is reported here and the load still runs, with a null dictionary.
    EXPECT_TRUE(dictionary) << text;
    loaded.ok = loaded.annotation->LoadDictionary(dictionary.get(), reference);
    return loaded;
}

// The rectangle is turned into the text of a PDF array, so that one string comparison covers all
// four numbers and the table can hold them as they would be written.
std::string Rect(const Annotation& annotation)
{
    const Math::Rectangle& r = annotation.GetRect();
    PDFObjectArray array(r);
    return Written(&array);
}

} // namespace

// Checks the state of an annotation that was never loaded, then what SaveDictionary makes of it
// with no stored dictionary to start from.
TEST(Annotation, NewAnnotationDefaults)
{
    GraphicsDocument doc("annotation_new", Objects());
    Annotation annotation(&doc.repository(), kAnnotOther);
    // The value 4 is the Print flag. It matters beyond this test, since a loaded annotation falls
    // back on it when F has the wrong type.
    EXPECT_EQ(annotation.GetFlags(), 4);
    EXPECT_FALSE(annotation.IsModified());
    EXPECT_FALSE(annotation.GetReference());
    EXPECT_FALSE(annotation.GetColor());
    EXPECT_FALSE(annotation.GetAppearance());
    EXPECT_FALSE(annotation.IsMarkup());
    ASSERT_TRUE(annotation.GetBorder());
    EXPECT_EQ(annotation.GetBorderWidth(), 1.0f);
    EXPECT_TRUE(annotation.GetBorder()->dash.empty());
    ASSERT_TRUE(annotation.GetModificationDate());
    // The date is the time of construction and cannot be known exactly, so any year from 2024 on
    // is accepted as the current clock.
    EXPECT_GE(annotation.GetModificationDate()->GetYear(), 2024);

    // Written: F 4, the default border; no AP (an appearance dictionary
    // needs /N), no Type, Subtype or P.
    std::unique_ptr<PDFObjectDictionary> saved = annotation.SaveDictionary();
    EXPECT_EQ(Entry(*saved, "F"), "4");
    EXPECT_EQ(Entry(*saved, "Border"), "[0 0 1]");
    EXPECT_EQ(Entry(*saved, "Rect"), "[0 0 0 0]");
    // The expected text is made from the annotation's own date, which keeps the check independent
    // of the clock. Wrapping it in a literal gives it the same parentheses as the written entry.
    EXPECT_EQ(Entry(*saved, "M"),
        Written(std::make_unique<PDFObjectLiteral>(annotation.GetModificationDate()->ToString()).get()));
    for (const char* key : {"Type", "Subtype", "P", "Contents", "NM", "C", "AS", "OC", "AP"})
        EXPECT_EQ(Entry(*saved, key), "(none)") << key;
    // The base writes nothing to the file.
    PDFObjectArray collector;
    EXPECT_FALSE(annotation.Save(&collector, nullptr));
    EXPECT_EQ(collector.GetCount(), 0u);
    EXPECT_FALSE(annotation.GetReference());
}

// Rect is the entry a load depends on. A refused dictionary leaves a zero rectangle, no stored
// dictionary and no contents, while the reference is kept in both outcomes.
TEST(Annotation, RectDecidesWhetherTheDictionaryLoads)
{
    struct Case {
        const char* dictionary;
        bool ok;
        const char* rect;
    };
    // Numbers that are missing count as 0 before the corners are put in order. So [1.5 2] is read
    // as 1.5 2 0 0 and becomes 0 0 1.5 2. In [1 /X 2 3 4] the first four elements leave 1 2 3, the
    // 4 being the fifth element; this is read as 1 2 3 0 and becomes 1 0 3 2. A Rect behind a
    // reference is refused even though object 22 is an array.
    const Case cases[] = {
        {"<</Rect[10 20 30 40]>>", true, "[10 20 30 40]"},
        // Normalised: the smaller x and y first.
        {"<</Rect[30 40 10 20]>>", true, "[10 20 30 40]"},
        {"<</Rect[1.5 2]>>", true, "[0 0 1.5 2]"},
        // Non-numbers among the first four elements are skipped.
        {"<</Rect[1 /X 2 3 4]>>", true, "[1 0 3 2]"},
        {"<</Rect 22 0 R>>", false, "[0 0 0 0]"},
        {"<</Rect(1 2 3 4)>>", false, "[0 0 0 0]"},
        {"<</Contents(no rectangle)>>", false, "[0 0 0 0]"},
    };
    GraphicsDocument doc("annotation_rect", Objects());
    const PDFObjectReference reference(7, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        Loaded loaded = Load(doc, c.dictionary, &reference);
        EXPECT_EQ(loaded.ok, c.ok);
        EXPECT_EQ(Rect(*loaded.annotation), c.rect);
        // The reference is taken first, whatever follows.
        ASSERT_TRUE(loaded.annotation->GetReference());
        EXPECT_EQ(loaded.annotation->GetReference()->GetNumber(), 7u);
        EXPECT_EQ(loaded.annotation->GetStoredDictionary() != nullptr, c.ok);
        // The last case has a Contents entry but no Rect. Its text must still be empty, which
        // shows that a load gives up on the rectangle before it takes any text.
        if (!c.ok) {
            EXPECT_TRUE(loaded.annotation->GetContents().empty());
        }
    }
}

// F absent is 0; a number (also through a reference) is its integer value;
// anything else keeps the Print flag the annotation was made with.
TEST(Annotation, FlagsAreReadAndWrittenByTheirRules)
{
    struct Case {
        const char* f;
        int32_t flags;
        const char* written;
    };
    // A real is cut off, not rounded, so 2.9 gives 2. Flags of 0 are written as no entry at all,
    // which reads back as 0 again. Object 99 is not in the document, so that reference leads to
    // nothing and the flags stay at 4, as they do for a name or a string.
    const Case cases[] = {
        {"", 0, "(none)"},
        {"/F 4", 4, "4"},
        {"/F 0", 0, "(none)"},
        {"/F 2.9", 2, "2"},
        {"/F 20 0 R", 6, "6"},
        {"/F/Print", 4, "4"},
        {"/F 21 0 R", 4, "4"},
        {"/F 99 0 R", 4, "4"},
        {"/F(2)", 4, "4"},
    };
    GraphicsDocument doc("annotation_flags", Objects());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        Loaded loaded = Load(doc, std::string("<</Rect[0 0 1 1]") + c.f + ">>");
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.annotation->GetFlags(), c.flags);
        EXPECT_EQ(Entry(*loaded.annotation->SaveDictionary(), "F"), c.written);
    }
}

TEST(Annotation, TextEntriesAndDates)
{
    GraphicsDocument doc("annotation_text", Objects());
    // UTF-16BE with a byte-order mark, PDFDocEncoding, and a reference.
    Loaded loaded = Load(doc,
        "<</Rect[0 0 1 1]/Contents<FEFF00480069002003A9>/NM 24 0 R/M(D:20240102030405+05'30')"
        "/IT/FreeTextCallout/P 3 0 R/Measure<</Type/Measure>>>>");
    ASSERT_TRUE(loaded.ok);
    Annotation& annotation = *loaded.annotation;
    // The hex string is the mark FEFF followed by 0048, 0069, 0020 and 03A9: the letters H and i,
    // a space and a capital omega.
    EXPECT_EQ(annotation.GetContents(), u"Hi \u03A9");
    EXPECT_EQ(annotation.GetName(), u"indirect");
    EXPECT_EQ(annotation.GetModificationDate()->ToString(), "D:20240102030405+05'30'");

    std::unique_ptr<PDFObjectDictionary> saved = annotation.SaveDictionary();
    // A character above 255 makes the whole text UTF-16BE.
    const auto* contents = AsString(saved->Get("Contents"));
    ASSERT_TRUE(contents);
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    // It is 10: two bytes for the mark and two for each of the four characters.
    EXPECT_EQ(contents->GetBytes(), std::string("\xFE\xFF\0H\0i\0 \x03\xA9", 10));
    EXPECT_EQ(Entry(*saved, "NM"), "(indirect)");
    EXPECT_EQ(Entry(*saved, "M"), "(D:20240102030405+05'30')");
    // What the model does not hold is written as it was read.
    EXPECT_EQ(Entry(*saved, "IT"), "/FreeTextCallout");
    // The reference itself is kept and not followed, so it is written back even though the
    // document has no object 3 of its own in Objects.
    EXPECT_EQ(Entry(*saved, "P"), "3 0 R");
    EXPECT_EQ(Entry(*saved, "Measure"), "<</Type/Measure>>");
    // A rewrite does not change what was read.
    EXPECT_EQ(Entry(*annotation.GetStoredDictionary(), "Contents"), "<FEFF00480069002003A9>");

    // M of another kind keeps the date of construction; without M the
    // load time is taken, and written.
    for (const char* text : {"<</Rect[0 0 1 1]/M 5>>", "<</Rect[0 0 1 1]>>"}) {
        SCOPED_TRACE(text);
        Loaded dated = Load(doc, text);
        ASSERT_TRUE(dated.ok);
        const std::shared_ptr<PDFDate> date = dated.annotation->GetModificationDate();
        ASSERT_TRUE(date);
        EXPECT_GE(date->GetYear(), 2024);
        // The written M comes from the date record and not from the stored entry, so the integer 5
        // of the first case does not survive a save.
        EXPECT_EQ(Entry(*dated.annotation->SaveDictionary(), "M"), "(" + date->ToString() + ")");
    }
    // Text entries of the wrong kind are skipped.
    Loaded wrong = Load(doc, "<</Rect[0 0 1 1]/Contents/Name/NM 5>>");
    ASSERT_TRUE(wrong.ok);
    EXPECT_TRUE(wrong.annotation->GetContents().empty());
    EXPECT_TRUE(wrong.annotation->GetName().empty());
}

// Covers how a Border array is read and written back, then how a border record given by a caller
// replaces it.
TEST(Annotation, BorderArrays)
{
    struct Case {
        const char* border;
        float horizontal, vertical, width;
        const char* dash;
        const char* written;
    };
    // Fewer than three elements give the default of 0 0 1. A non-number counts as 0 in its place,
    // so [1.5 /X 0.5] keeps 0.5 as the width; this differs from Rect, where later numbers move up.
    // In a dash array non-numbers are dropped and references resolved, so [2 /X 20 0 R] gives 2 6.
    // The dash is read from the arrays of four elements that end in one, but not from the array of
    // five.
    const Case cases[] = {
        // Dashes keep their real values.
        {"[0 0 2 [3 1.5]]", 0, 0, 2, "3 1.5", "[0 0 2[3 1.5]]"},
        {"[1 2 3]", 1, 2, 3, "", "[1 2 3]"},
        {"[1 2 3 [4] 5]", 1, 2, 3, "", "[1 2 3]"},
        {"[1 2 3 4]", 1, 2, 3, "", "[1 2 3]"},
        {"[1.5 /X 0.5]", 1.5f, 0, 0.5f, "", "[1.5 0 .5]"},
        {"[0 0 1 [2 /X 20 0 R]]", 0, 0, 1, "2 6", "[0 0 1[2 6]]"},
        {"22 0 R", 1, 2, 3, "", "[1 2 3]"},
        // Malformed entries give the default.
        {"[1 2]", 0, 0, 1, "", "[0 0 1]"},
        {"/Solid", 0, 0, 1, "", "[0 0 1]"},
    };
    GraphicsDocument doc("annotation_border", Objects());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        Loaded loaded = Load(doc, std::string("<</Rect[0 0 1 1]/Border ") + c.border + ">>");
        ASSERT_TRUE(loaded.ok);
        const BorderProps& border = *loaded.annotation->GetBorder();
        EXPECT_EQ(border.horizontalRadius, c.horizontal);
        EXPECT_EQ(border.verticalRadius, c.vertical);
        EXPECT_EQ(border.width, c.width);
        EXPECT_EQ(loaded.annotation->GetBorderWidth(), c.width);
        std::string dash;
        for (float value : border.dash) {
            // Each dash value is printed by the PDF writer, so 3 appears as 3 and 1.5 as 1.5, just
            // as the table spells them. An empty dash leaves an empty string.
            PDFObjectReal real(value);
            dash += (dash.empty() ? "" : " ") + Written(&real);
        }
        EXPECT_EQ(dash, c.dash);
        EXPECT_EQ(Entry(*loaded.annotation->SaveDictionary(), "Border"), c.written);
    }

    // A caller's record replaces the border and marks the annotation.
    Annotation annotation(&doc.repository(), kAnnotOther);
    auto border = std::make_shared<BorderProps>();
    border->width = 4;
    border->dash = {2.5f};
    annotation.SetBorder(border);
    EXPECT_TRUE(annotation.IsModified());
    // The shared record itself is held, not a copy. A caller that keeps its pointer and changes a
    // field later changes the annotation's border without going through SetBorder.
    EXPECT_EQ(annotation.GetBorder(), border);
    EXPECT_EQ(Entry(*annotation.SaveDictionary(), "Border"), "[0 0 4[2.5]]");
    // Null means no border and is not a return to the default: the width reads 0 instead of 1, and
    // the Border entry is left out.
    annotation.SetBorder(nullptr);
    EXPECT_EQ(annotation.GetBorderWidth(), 0.0f);
    EXPECT_EQ(Entry(*annotation.SaveDictionary(), "Border"), "(none)");
}

TEST(Annotation, ColorsFromArraysAndPackedValues)
{
    struct Case {
        const char* c;
        int family; // -1: no colour
        const char* written;
    };
    // The number of components chooses the colour space: one is gray, three RGB and four CMYK.
    // Arrays of two or none give no colour, and then no C is written. Object 22 holds 1 2 3, and
    // its components come out as 1 1 1 because values above 1 are limited to 1.
    const Case cases[] = {
        {"[0.5]", ColorSpace::DeviceGray, "[.5]"},
        {"[1 0 0]", ColorSpace::DeviceRgb, "[1 0 0]"},
        {"[0 0 0 1]", ColorSpace::DeviceCmyk, "[0 0 0 1]"},
        {"[1 0]", -1, "(none)"},
        {"[]", -1, "(none)"},
        {"22 0 R", ColorSpace::DeviceRgb, "[1 1 1]"},
        {"/Red", -1, "(none)"},
    };
    GraphicsDocument doc("annotation_color", Objects());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        Loaded loaded = Load(doc, std::string("<</Rect[0 0 1 1]/C ") + c.c + ">>");
        ASSERT_TRUE(loaded.ok);
        const std::shared_ptr<Color> color = loaded.annotation->GetColor();
        EXPECT_EQ(color ? color->GetColorSpace()->GetFamily() : -1, c.family);
        EXPECT_EQ(Entry(*loaded.annotation->SaveDictionary(), "C"), c.written);
    }

    // The old date makes the stamp visible: the year is 2000 until SetColor moves it to the
    // present.
    Loaded loaded = Load(doc, "<</Rect[0 0 1 1]/M(D:20000101000000Z)>>");
    Annotation& annotation = *loaded.annotation;
    // The packed value holds red in its highest byte, then green, then blue, so 0xFF0000 becomes 1
    // 0 0.
    annotation.SetColor(0xFF0000);
    const std::shared_ptr<Color> red = annotation.GetColor();
    ASSERT_TRUE(red);
    EXPECT_EQ(red->GetColorSpace()->GetFamily(), ColorSpace::DeviceRgb);
    EXPECT_EQ(red->GetComponents(), (std::vector<float>{1, 0, 0}));
    EXPECT_TRUE(annotation.IsModified());
    EXPECT_GE(annotation.GetModificationDate()->GetYear(), 2024);
    EXPECT_EQ(Entry(*annotation.SaveDictionary(), "C"), "[1 0 0]");
    // The bytes are 0x68, 0xC7 and 0xFF, that is 104, 199 and 255. Each is divided by 255 to give
    // a component between 0 and 1.
    annotation.SetColor(0x68C7FF);
    const std::vector<float> blue = annotation.GetColor()->GetComponents();
    EXPECT_FLOAT_EQ(blue[0], 104 / 255.0f);
    EXPECT_FLOAT_EQ(blue[1], 199 / 255.0f);
    EXPECT_FLOAT_EQ(blue[2], 1.0f);
    // The shapes' default colour.
    EXPECT_EQ(MakeDefaultShapeColor()->GetComponents(), (std::vector<float>{0.301f, 0.509f, 0.721f}));
}

// The drawn appearance depends on two things, the state from AS and the mode set by the viewer.
// Each case walks through the modes in turn on one annotation, so a mode left over from the step
// before would show.
TEST(Annotation, StateAndModeChooseTheAppearance)
{
    struct Case {
        const char* entries;
        float normal, rollover, down; // the width drawn in modes 0, 1 and 2; -1: none
    };
    // A mode that has no form for the current state falls back on the normal one. With state On
    // the first case has no rollover entry and draws 10 there, but has a down form and draws 12.
    // With state Off only the normal form exists, so all three modes draw 11. The state may also
    // be given as a string, as in /AS(On).
    const Case cases[] = {
        {"/AS/On/AP<</N<</On 10 0 R/Off 11 0 R>>/D<</On 12 0 R>>>>", 10, 10, 12},
        {"/AS/Off/AP<</N<</On 10 0 R/Off 11 0 R>>/D<</On 12 0 R>>>>", 11, 11, 11},
        // Without AS the stream given without states; a named state never
        // falls back on it.
        {"/AP<</N 13 0 R/R 14 0 R>>", 13, 14, 13},
        {"/AP<</N<</On 10 0 R>>>>", -1, -1, -1},
        {"/AS/Off/AP<</N 13 0 R>>", -1, -1, -1},
        {"/AS(On)/AP<</N<</On 10 0 R>>/R<</On 15 0 R>>/D<</On 16 0 R>>>>", 10, 15, 16},
        {"", -1, -1, -1},
    };
    GraphicsDocument doc("annotation_modes", Objects());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        Loaded loaded = Load(doc, std::string("<</Rect[0 0 1 1]") + c.entries + ">>");
        ASSERT_TRUE(loaded.ok);
        Annotation& annotation = *loaded.annotation;
        EXPECT_EQ(Width(annotation.GetAppearance()), c.normal);
        annotation.SetAppearanceMode(kAppearanceRollover);
        EXPECT_EQ(annotation.GetAppearanceMode(), kAppearanceRollover);
        EXPECT_EQ(Width(annotation.GetAppearance()), c.rollover);
        annotation.SetAppearanceMode(kAppearanceDown);
        EXPECT_EQ(Width(annotation.GetAppearance()), c.down);
        // An unknown mode is stored and changes nothing else.
        annotation.SetAppearanceMode(5);
        EXPECT_EQ(annotation.GetAppearanceMode(), 5);
        EXPECT_EQ(Width(annotation.GetAppearance()), c.down);
        // Normal is chosen after the unknown mode 5, which shows that storing 5 does not stop a
        // later choice from taking effect.
        annotation.SetAppearanceMode(kAppearanceNormal);
        EXPECT_EQ(Width(annotation.GetAppearance()), c.normal);
        // Choosing a mode is no change to the annotation.
        EXPECT_FALSE(annotation.IsModified());
    }

    Loaded loaded = Load(doc, "<</Rect[0 0 1 1]/AS/On/AP<</N<</On 10 0 R/Off 11 0 R>>/D<</On 12 0 R>>>>>>");
    Annotation& annotation = *loaded.annotation;
    EXPECT_EQ(annotation.GetAppearanceState(), "On");
    // HasAppearance answers for exactly the mode and state asked, without the fallback used for
    // drawing. Down with Off is false here, although the table above draws form 11 for that pair.
    // An unknown mode and an empty state are simply false.
    EXPECT_TRUE(annotation.HasAppearance(kAppearanceNormal, "Off"));
    EXPECT_TRUE(annotation.HasAppearance(kAppearanceDown, "On"));
    EXPECT_FALSE(annotation.HasAppearance(kAppearanceDown, "Off"));
    EXPECT_FALSE(annotation.HasAppearance(kAppearanceRollover, "On"));
    EXPECT_FALSE(annotation.HasAppearance(3, "On"));
    EXPECT_FALSE(annotation.HasAppearance(kAppearanceNormal, ""));
    std::unique_ptr<PDFObjectDictionary> saved = annotation.SaveDictionary();
    EXPECT_EQ(Entry(*saved, "AS"), "/On");
    auto* ap = PDFObjectCast<PDFObjectDictionary>(saved->Get("AP"));
    ASSERT_TRUE(ap);
    auto* normal = PDFObjectCast<PDFObjectDictionary>(ap->Get("N"));
    ASSERT_TRUE(normal);
    // A PDF stream has to be an indirect object, so each state in the written dictionary is a
    // reference to its form and not the form itself.
    EXPECT_TRUE(PDFObjectCast<PDFObjectReference>(normal->Get("On")));
    EXPECT_TRUE(PDFObjectCast<PDFObjectReference>(normal->Get("Off")));
}

// A rewrite starts from what was read: the model's entries are set or, once
// empty, removed; every other entry stays.
TEST(Annotation, RewriteKeepsUnknownEntriesAndDropsEmptiedOnes)
{
    GraphicsDocument doc("annotation_rewrite", Objects());
    Loaded loaded = Load(doc,
        "<</Type/Annot/Subtype/FreeText/Rect[0 0 10 10]/Contents(old)/NM(id)/F 4/C[1 0 0]/AS/On"
        "/AP<</N<</Off 11 0 R>>>>/DA(/Helv 12 Tf)/Q 1/OC 23 0 R>>");
    ASSERT_TRUE(loaded.ok);
    Annotation& annotation = *loaded.annotation;
    // The membership is reached through a reference to object 23. It has to be loaded here for the
    // check of the written OC entry at the end to mean anything.
    ASSERT_TRUE(annotation.GetOptionalContent());

    // Each of these setters empties its entry in its own way: a null colour, flags of 0 and an
    // empty name. Contents is left alone, to show that an untouched entry survives the same save.
    annotation.SetColorObject(nullptr);
    annotation.SetFlags(0);
    annotation.SetName(u"");
    // The corners are given larger first, so the written array 5 6 20 30 also shows that the
    // rectangle is put in order.
    annotation.SetRect(Math::Rectangle(20, 30, 5, 6));
    EXPECT_TRUE(annotation.IsModified());
    std::unique_ptr<PDFObjectDictionary> saved = annotation.SaveDictionary();
    EXPECT_EQ(Entry(*saved, "Rect"), "[5 6 20 30]");
    EXPECT_EQ(Entry(*saved, "Contents"), "(old)");
    for (const char* key : {"NM", "F", "C"})
        EXPECT_EQ(Entry(*saved, key), "(none)") << key;
    // AS stays even when no appearance has the state.
    EXPECT_EQ(Entry(*saved, "AS"), "/On");
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"Type", "/Annot"}, {"Subtype", "/FreeText"}, {"DA", "(/Helv 12 Tf)"}, {"Q", "1"}}) {
        EXPECT_EQ(Entry(*saved, key.c_str()), value) << key;
    }
    // The membership is written as an object of its own.
    EXPECT_TRUE(PDFObjectCast<PDFObjectReference>(saved->Get("OC")));
}

// The date record is shared with whoever asked for it. The test holds on to it from the start and
// reads each later change through that same pointer.
TEST(Annotation, SettersMarkTheAnnotationAndStampTheDate)
{
    GraphicsDocument doc("annotation_setters", Objects());
    Loaded loaded = Load(doc, "<</Rect[0 0 1 1]/M(D:20000101000000Z)>>");
    Annotation& annotation = *loaded.annotation;
    const std::shared_ptr<PDFDate> date = annotation.GetModificationDate();
    EXPECT_FALSE(annotation.IsModified());

    // The date record handed out is changed in place.
    PDFDate given("D:20100203040506-03'30'");
    annotation.SetModificationDate(given);
    EXPECT_TRUE(annotation.IsModified());
    EXPECT_EQ(annotation.GetModificationDate(), date);
    EXPECT_EQ(date->ToString(), "D:20100203040506-03'30'");

    // The mark is cleared so that the next check proves SetRect sets it on its own, and not that
    // it was left by SetModificationDate.
    annotation.SetModified(false);
    annotation.SetRect(Math::Rectangle(1, 2, 3, 4));
    EXPECT_TRUE(annotation.IsModified());
    EXPECT_EQ(annotation.GetModificationDate(), date);
    // The record held the year 2010 a moment ago, so a year from 2024 on means SetRect wrote the
    // current time into it.
    EXPECT_GE(date->GetYear(), 2024);
}

TEST(Annotation, ReferenceCanBeSetAndCleared)
{
    GraphicsDocument doc("annotation_reference", Objects());
    Annotation annotation(&doc.repository(), kAnnotOther);
    // A generation other than the usual 0 shows that both parts of the reference are taken over.
    const PDFObjectReference reference(12, 3);
    annotation.SetReference(&reference);
    ASSERT_TRUE(annotation.GetReference());
    EXPECT_EQ(annotation.GetReference()->GetNumber(), 12u);
    EXPECT_EQ(annotation.GetReference()->GetGeneration(), 3u);
    annotation.SetReference(nullptr);
    EXPECT_FALSE(annotation.GetReference());
}
