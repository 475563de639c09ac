/*
 * Checks PDF objects in memory: how each kind is written, compared, cloned, converted to numbers
 * or text, and looked up through references. A typical test builds a few objects, runs one
 * operation and compares the exact bytes, value or error. Add and Set leave the caller its object,
 * Adopt hands a heap object over to the container, and Clone and Remove return objects the caller
 * must delete. CosTestFile plays the document: Put stores an object under a number, and lookups
 * resolve references against it. The test that swaps the global locale puts it back before it
 * ends.
 */
#include "cos/PDFObject.h"

#include "cos/NameTable.h"
#include "cos_test_file.h"
#include "cos_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Core;

namespace {

// Takes integers so that zero bytes and bytes above 0x7F can be listed; a string built from a
// plain literal would end at its first zero byte.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Whole numbers become integer objects and the rest reals, so {1, 2.5} gives an Int and a Real.
// The caller owns the returned array, and the array owns its elements.
PDFObjectArray* ArrayOf(std::initializer_list<double> values)
{
    auto* array = new PDFObjectArray;
    for (double v : values) {
        if (v == std::floor(v))
            array->Adopt(new PDFObjectInt(static_cast<int64_t>(v)));
        else
            array->Adopt(new PDFObjectReal(static_cast<float>(v)));
    }
    return array;
}

} // namespace

TEST(CosSave, DictionaryKeysInByteOrderWhateverOrderTheyWereSet)
{
    PDFObjectDictionary pages;
    pages.Set("Type", PDFObjectName("Pages"));
    PDFObjectArray kids;
    kids.Add(PDFObjectReference(4, 0));
    kids.Add(PDFObjectReference(5, 0));
    pages.Set("Kids", kids);
    pages.Adopt("Count", new PDFObjectInt(3));
    EXPECT_EQ(Saved(pages), "<</Count 3/Kids[4 0 R 5 0 R]/Type/Pages>>");

    // Byte order, not alphabetical: upper case before lower case, and a
    // byte above 0x7F after both.
    PDFObjectDictionary order;
    // The bytes are 0x42, 0x62 and 0xE9 and sort in that order only when compared unsigned; as a
    // signed char the last would be negative and come first.
    order.Set("b", PDFObjectNull());
    order.Set("\xE9", PDFObjectNull());
    order.Set("B", PDFObjectNull());
    EXPECT_EQ(Saved(order), "<</B null/b null/#E9 null>>");
}

TEST(CosSave, ArrayWritesSpacesOnlyWhereTokensWouldRunTogether)
{
    // A space is needed only where neither neighbour brings a delimiter: /A opens with a slash,
    // and (x) closes with a parenthesis so that 2 follows at once, but R and null would merge into
    // one token.
    PDFObjectArray array;
    array.Add(PDFObjectInt(1));
    array.Add(PDFObjectName("A"));
    array.Add(PDFObjectLiteral("x"));
    array.Add(PDFObjectReference(2, 0));
    array.Add(PDFObjectNull());
    EXPECT_EQ(Saved(array), "[1/A(x)2 0 R null]");

    PDFObjectArray numbers;
    numbers.Add(PDFObjectReal(0.5f));
    numbers.Add(PDFObjectReal(-0.25f));
    numbers.Add(PDFObjectBool(true));
    numbers.Add(PDFObjectHexString(std::string("\x01")));
    numbers.Add(PDFObjectInt(7));
    // Reals drop the zero before the point. -.25 and true need a space after the token before
    // them, while the closing > lets 7 follow directly.
    EXPECT_EQ(Saved(numbers), "[.5 -.25 true<01>7]");
}

TEST(CosSave, EachKindTable)
{
    // One row is one call of Save. The result of one call can serve as the flag of the next, which
    // is how a sequence of objects gets its spaces in the right places.
    struct Case {
        const char* what;
        std::function<PDFObject*()> make;
        // True when the output so far ends in a delimiter, so a number or keyword needs no leading
        // space. Names, strings and containers open with a delimiter of their own and get no space
        // either way.
        bool flag;
        std::string written;
        bool endsWithDelimiter;
    };
    // Among the edge cases, a null pointer with length 5 gives an empty hexadecimal string, and an
    // empty name is followed by a space. Literals escape parentheses, backslash, CR and LF, but
    // pass the bytes 0, 9 and 0xFF through as they are.
    const Case cases[] = {
        {"true after delimiter", [] { return new PDFObjectBool(true); }, true, "true", false},
        {"false after token", [] { return new PDFObjectBool(false); }, false, " false", false},
        {"integer", [] { return new PDFObjectInt(-12); }, false, " -12", false},
        {"most negative integer", [] { return new PDFObjectInt(std::numeric_limits<int64_t>::min()); }, true,
            "-9223372036854775808", false},
        {"real", [] { return new PDFObjectReal(612.0f); }, false, " 612", false},
        {"real below one", [] { return new PDFObjectReal(0.1f); }, true, ".1", false},
        {"null", [] { return new PDFObjectNull; }, false, " null", false},
        {"reference", [] { return new PDFObjectReference(12, 3); }, false, " 12 3 R", false},
        {"literal escapes", [] { return new PDFObjectLiteral(std::string("a(b)\n")); }, false, "(a\\(b\\)\\n)", true},
        {"literal CR and backslash", [] { return new PDFObjectLiteral(std::string("\r\\")); }, true, "(\\r\\\\)", true},
        {"literal other bytes unchanged", [] { return new PDFObjectLiteral(Bytes({0, 9, 0xFF})); }, true,
            "(" + Bytes({0, 9, 0xFF}) + ")", true},
        {"hex upper case", [] { return new PDFObjectHexString(Bytes({0x00, 0xAB, 0x7F})); }, false, "<00AB7F>", true},
        {"empty hex", [] { return new PDFObjectHexString(nullptr, 5); }, true, "<>", true},
        {"name with space and #", [] { return new PDFObjectName("A #"); }, false, "/A#20#23", false},
        {"name high byte", [] { return new PDFObjectName("\xE9"); }, true, "/#E9", false},
        {"name delimiters", [] { return new PDFObjectName("(/)[%]"); }, true, "/#28#2F#29#5B#25#5D", false},
        {"empty name", [] { return new PDFObjectName(""); }, true, "/ ", false},
        {"empty array", [] { return new PDFObjectArray; }, false, "[]", true},
        {"empty dictionary", [] { return new PDFObjectDictionary; }, false, "<<>>", true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PDFObject> object(c.make());
        CMemory_Output_Buffer out(1024);
        const bool ends = object->Save(out, c.flag);
        EXPECT_EQ(out.GetString(), c.written) << c.what;
        EXPECT_EQ(ends, c.endsWithDelimiter) << c.what;
    }
}

TEST(CosSave, IndirectObjectFrame)
{
    auto value = std::make_shared<PDFObjectDictionary>();
    value->Set("A", PDFObjectInt(1));
    PDFObjectIndirect indirect(7, 2, value);
    // The header gives the object number before the generation, and the header, the value and
    // endobj each end with CR LF.
    EXPECT_EQ(Saved(indirect, false), "7 2 obj\r\n<</A 1>>\r\nendobj\r\n");
}

TEST(CosSave, UnsupportedOperationsRaiseCode2)
{
    PDFObjectKeyword keyword(3);
    EXPECT_TRUE(RaisesCore([&] { Saved(keyword); }, ECE_OperationNotPossible,
        "Object keyword save is not implemented yet"));
    PDFObjectIndirect indirect(1, 0, std::make_shared<PDFObjectNull>());
    // Clone is expected to raise; the delete only matters if it returned an object after all,
    // which would otherwise leak.
    EXPECT_TRUE(RaisesCore([&] { delete indirect.Clone(); }, ECE_OperationNotPossible,
        "Indirect objects can not be cloned"));
    // An array holding an indirect object cannot be cloned either, and the
    // partial copy is not leaked.
    PDFObjectArray array;
    // The integer comes first so that the copy already holds an element when cloning the indirect
    // object raises.
    array.Add(PDFObjectInt(1));
    array.Adopt(new PDFObjectIndirect(1, 0, nullptr));
    EXPECT_TRUE(RaisesCore([&] { delete array.Clone(); }, ECE_OperationNotPossible));
}

TEST(CosSave, SignaturePlaceholdersRecordTheirOffsetSharedWithClones)
{
    // Four zero bytes are written as eight hexadecimal digits. Save notes where the placeholder
    // starts in a position that original and clone share, so saving the clone below can be read
    // off contents.
    PDFObjectHexSignature contents(std::string(4, '\0'));
    std::unique_ptr<PDFObjectHexSignature> clone(contents.Clone());
    EXPECT_TRUE(contents.IsSignaturePlaceholder());
    EXPECT_FALSE(PDFObjectHexString(std::string("a")).IsSignaturePlaceholder());

    CMemory_Output_Buffer out(1024);
    out.WriteString("<</Contents");
    clone->Save(out, true);
    EXPECT_EQ(out.GetString(), "<</Contents<00000000>");
    // 11 is the length of "<</Contents", so the offset points at the opening < of the placeholder.
    EXPECT_EQ(contents.GetPosition()->offset, 11);

    PDFObjectArraySignature range;
    for (int i = 0; i < 4; ++i)
        range.Add(PDFObjectInt(0));
    out.WriteString("/ByteRange");
    range.Save(out, true);
    // The placeholder adds 10 bytes and "/ByteRange" another 10, which gives 11 + 20 = 31.
    EXPECT_EQ(range.GetPosition()->offset, 31);
    EXPECT_TRUE(range.IsSignaturePlaceholder());
}

TEST(CosEqual, KindsValuesAndTypeMismatches)
{
    std::unique_ptr<PDFObjectArray> a(ArrayOf({1, 2.5}));
    std::unique_ptr<PDFObjectArray> b(a->Clone());
    EXPECT_TRUE(a->IsEqual(b.get()));
    EXPECT_FALSE(a->IsEqual(nullptr));

    std::unique_ptr<PDFObjectArray> ints(ArrayOf({1}));
    std::unique_ptr<PDFObjectArray> reals(new PDFObjectArray);
    reals->Add(PDFObjectReal(1.0f));
    // A different kind raises instead of answering false, even for 1 against 1.0. The message
    // names the kind of the object that was asked, not that of the argument.
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { ints->IsEqual(reals.get()); }, ECE_WrongObjectType,
        "Object type isn't Int"));
    EXPECT_TRUE(RaisesCore<CObjects_Exception>(
        [&] {
            PDFObjectName name("x");
            PDFObjectLiteral("x").IsEqual(&name);
        },
        ECE_WrongObjectType, "Object type isn't Literal"));
    PDFObjectHexString hex(std::string("x"));
    PDFObjectLiteral literal("x");
    // Equal bytes do not help: a literal and a hexadecimal string count as different kinds.
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { literal.IsEqual(&hex); }, ECE_WrongObjectType,
        "Object type isn't Literal"));
    EXPECT_TRUE(hex.IsEqual(std::unique_ptr<PDFObjectHexString>(hex.Clone()).get()));

    PDFObjectNull null;
    PDFObjectInt zero(0);
    EXPECT_TRUE(null.IsEqual(SharedNullObject()));
    // The null object answers false to another kind, where the kinds above raise an error.
    EXPECT_FALSE(null.IsEqual(&zero));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    PDFObjectReal x(nan), y(nan);
    EXPECT_FALSE(x.IsEqual(&y));
    // NaN is unequal even to itself, so this holds only because IsEqual accepts the very same
    // object without comparing values.
    EXPECT_TRUE(x.IsEqual(&x));

    PDFObjectReference r1(4, 0), r2(4, 1), r3(4, 0);
    EXPECT_FALSE(r1.IsEqual(&r2));
    EXPECT_TRUE(r1.IsEqual(&r3));
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { r1.IsEqual(&zero); }, ECE_WrongObjectType,
        "Object type isn't Reference"));

    PDFObjectDictionary d1, d2;
    d1.Set("A", PDFObjectInt(1));
    d1.Set("B", PDFObjectName("N"));
    d2.Set("B", PDFObjectName("N"));
    d2.Set("A", PDFObjectInt(1));
    // The entries were set in opposite orders, which must not matter; the dictionaries compare by
    // key and value.
    EXPECT_TRUE(d1.IsEqual(&d2));
    d2.Set("A", PDFObjectInt(2));
    EXPECT_FALSE(d1.IsEqual(&d2));

    auto value = std::make_shared<PDFObjectInt>(5);
    PDFObjectIndirect i1(3, 0, value), i2(3, 0, std::make_shared<PDFObjectInt>(5)), i3(3, 0, nullptr);
    // i2 holds a separate 5, so the values are compared and not the pointers. i3 holds no value,
    // which makes it unequal without raising an error.
    EXPECT_TRUE(i1.IsEqual(&i2));
    EXPECT_FALSE(i1.IsEqual(&i3));
}

TEST(CosClone, DeepCopyOfContainers)
{
    PDFObjectDictionary dictionary;
    dictionary.Adopt("Kids", ArrayOf({1, 2}));
    std::unique_ptr<PDFObjectDictionary> clone(dictionary.Clone());
    // If Clone copied only the pointer to the array, this third element would show up in the
    // original as well, which has to stay at 2.
    PDFObjectCast<PDFObjectArray>(clone->Get("Kids"))->Add(PDFObjectInt(3));
    EXPECT_EQ(PDFObjectCast<PDFObjectArray>(dictionary.Get("Kids"))->GetCount(), 2u);
    EXPECT_EQ(Saved(*clone), "<</Kids[1 2 3]>>");
}

TEST(CosNumbers, ConversionsBetweenIntegerAndReal)
{
    // The fraction is cut off towards zero, so -2.7 gives -2 where rounding down would give -3.
    EXPECT_EQ(PDFObjectReal(-2.7f).GetIntValue(), -2);
    EXPECT_EQ(PDFObjectReal(2.7f).GetIntValue(), 2);
    // Beyond the 64-bit range the value is clamped instead of undefined.
    EXPECT_EQ(PDFObjectReal(1e30f).GetIntValue(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(PDFObjectReal(-1e30f).GetIntValue(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(PDFObjectReal(std::numeric_limits<float>::quiet_NaN()).GetIntValue(), 0);
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold; it rounds to the even
    // neighbour 16777216.
    EXPECT_EQ(PDFObjectInt(16777217).GetRealValue(), 16777216.0f);
}

TEST(CosText, GetTextStringTable)
{
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    // The first two bytes choose the decoding: FE FF for big-endian UTF-16, FF FE for
    // little-endian, anything else one PDFDocEncoding character per byte. An odd byte at the end
    // is dropped. A single FE is too short for a mark and reads as U+00FE, and bytes without a
    // character, such as 0x7F, give U+0000.
    const Case cases[] = {
        {Bytes({0x80}), u"\u2022"},
        {Bytes({0xFE, 0xFF, 0x00, 0x41}), u"A"},
        {Bytes({0xFE, 0xFF}), u""},
        {Bytes({0xFE, 0xFF, 0x00, 0x41, 0x01}), u"A"},
        {Bytes({0xFF, 0xFE, 0x41, 0x00, 0x00, 0x01}), u"A\u0100"},
        {Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), u"\U0001F600"},
        {"Hello", u"Hello"},
        {Bytes({0x16, 0x17, 0x18, 0x1F}), u"\u0017\u0017\u02D8\u02DC"},
        {Bytes({0x7F, 0x9F, 0xAD}), std::u16string(3, u'\0')},
        {Bytes({0x8D, 0x93, 0xA0, 0xE9, 0xFF}), u"\u201C\uFB01\u20AC\u00E9\u00FF"},
        {Bytes({0xFE}), u"\u00FE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PDFObjectLiteral(c.bytes).GetTextString(), c.text) << c.bytes;
        EXPECT_EQ(PDFObjectHexString(c.bytes).GetTextString(), c.text) << c.bytes;
    }
}

TEST(CosText, SetTextStringTable)
{
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // A text takes one byte per character if each of them reads back as itself. A single character
    // that does not switches the whole text to big-endian UTF-16 after FE FF, so A in the first
    // row becomes 00 41. U+0016 also forces this, because byte 0x16 reads back as U+0017.
    const Case cases[] = {
        {u"A\u0100", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x01, 0x00})},
        // Characters PDFDocEncoding holds in other places take those bytes.
        {u"\u20AC \u2022\u0141", Bytes({0xA0, 0x20, 0x80, 0x95})},
        {u"caf\u00E9", Bytes({0x63, 0x61, 0x66, 0xE9})},
        {u"", ""},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        // A no-break space, a soft hyphen and the C1 controls have no byte
        // that reads back as themselves.
        {u"a\u00A0", Bytes({0xFE, 0xFF, 0x00, 0x61, 0x00, 0xA0})},
        {u"\u00AD", Bytes({0xFE, 0xFF, 0x00, 0xAD})},
        {u"\u0080", Bytes({0xFE, 0xFF, 0x00, 0x80})},
        {u"\u0016", Bytes({0xFE, 0xFF, 0x00, 0x16})},
    };
    for (const Case& c : cases) {
        PDFObjectLiteral literal("");
        literal.SetTextString(c.text);
        EXPECT_EQ(literal.GetBytes(), c.bytes);
    }
    // A text that needed UTF-16 reads back unchanged.
    PDFObjectLiteral round(u"\u0141\u00F3d\u017A");
    EXPECT_EQ(round.GetTextString(), u"\u0141\u00F3d\u017A");
}

TEST(CosText, EveryCharacterUpToFFReadsBackAsWritten)
{
    std::u16string all;
    // The counter is at least 16 bits wide, so it can pass 0xFF and end the loop; an 8-bit one
    // would wrap to 0.
    for (char16_t c = 0; c <= 0xFF; ++c) {
        all.push_back(c);
        PDFObjectLiteral one("");
        one.SetTextString(std::u16string(1, c));
        EXPECT_EQ(one.GetTextString(), std::u16string(1, c)) << "U+" << std::hex << unsigned(c);
        // One byte wherever PDFDocEncoding has the character.
        const bool oneByte = one.GetBytes().size() == 1;
        // Printable ASCII and the characters from 0xA1 up have a byte equal to their code. 0xA0 is
        // left out because that byte is the euro sign, and 0xAD below because that byte has no
        // character. The remaining characters are checked for the round trip alone, not for their
        // size.
        const bool mapped = (c >= 0x20 && c <= 0x7E) || c >= 0xA1;
        if (mapped && c != 0xAD) {
            EXPECT_TRUE(oneByte) << "U+" << std::hex << unsigned(c);
        }
    }
    // The 256 characters include some without a byte of their own, so the whole text has to go
    // through UTF-16 and still come back unchanged.
    PDFObjectLiteral text("");
    text.SetTextString(all);
    EXPECT_EQ(text.GetTextString(), all);
}

TEST(CosArrayLookups, RectangleMatrixAndNumbers)
{
    struct RectCase {
        std::initializer_list<double> values;
        float x1, y1, x2, y2;
    };
    // Missing numbers count as 0, extra ones are ignored, and the corners are put in order: {10,
    // 20, 5} means (10, 20) and (5, 0), which gives 5 0 10 20.
    const RectCase rects[] = {
        {{10, 20, 5}, 5, 0, 10, 20},
        {{0, 792, 612, 0}, 0, 0, 612, 792},
        {{}, 0, 0, 0, 0},
        {{1, 2, 3, 4, 99}, 1, 2, 3, 4},
    };
    for (const RectCase& c : rects) {
        std::unique_ptr<PDFObjectArray> array(ArrayOf(c.values));
        // No file is needed as long as the array holds direct numbers and no references.
        const Math::Rectangle r = array->GetRectangle(nullptr);
        EXPECT_EQ(r.x1, c.x1);
        EXPECT_EQ(r.y1, c.y1);
        EXPECT_EQ(r.x2, c.x2);
        EXPECT_EQ(r.y2, c.y2);
    }

    // References are resolved; elements that are not numbers are skipped.
    CosTestFile file;
    file.Put(9, new PDFObjectReal(50.5f));
    PDFObjectArray mixed;
    mixed.Add(PDFObjectName("X"));
    mixed.Add(PDFObjectReference(9, 0));
    mixed.Add(PDFObjectInt(10));
    mixed.Add(PDFObjectInt(100));
    // Values 50.5 10 100, then 0: (50.5, 10) and (100, 0).
    const Math::Rectangle r = mixed.GetRectangle(&file);
    EXPECT_EQ(r.x1, 50.5f);
    EXPECT_EQ(r.y1, 0);
    EXPECT_EQ(r.x2, 100);
    EXPECT_EQ(r.y2, 10);

    std::unique_ptr<PDFObjectArray> matrix(ArrayOf({1, 0, 0, 1, 10.5, 20}));
    const Math::Matrix m = matrix->GetMatrix(nullptr);
    EXPECT_EQ(m.a, 1);
    EXPECT_EQ(m.e, 10.5f);
    EXPECT_EQ(m.f, 20);
    // A matrix needs six numbers; unlike a short rectangle, five are not filled up with a zero but
    // raise an error.
    std::unique_ptr<PDFObjectArray> five(ArrayOf({1, 0, 0, 1, 10}));
    try {
        five->GetMatrix(nullptr);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Array not matrix");
    }

    PDFObjectArray numbers;
    numbers.Add(PDFObjectReference(9, 0));
    numbers.Add(PDFObjectInt(3));
    EXPECT_EQ(numbers.GetNumbers(&file), (std::vector<float>{50.5f, 3}));
    // GetNumbers does not skip elements as GetRectangle does: one that resolves to something other
    // than a number fails the whole call.
    numbers.Add(PDFObjectReference(10, 0)); // missing: the null object
    try {
        numbers.GetNumbers(&file);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Bad object type.");
    }

    PDFObjectArray fromRect(Math::Rectangle(1, 2, 3, 4.5f));
    EXPECT_EQ(Saved(fromRect), "[1 2 3 4.5]");
}

TEST(CosDictionary, SetAdoptRemoveAndLookups)
{
    PDFObjectDictionary d;
    d.Adopt("A", new PDFObjectNull);
    // A null object stored under a key reads as no entry, and adopting a null pointer next leaves
    // the dictionary empty.
    EXPECT_EQ(d.Get("A"), nullptr);
    d.Adopt("A", nullptr);
    EXPECT_EQ(d.GetCount(), 0u);

    d.Adopt("A", new PDFObjectInt(1));
    d.Adopt("A", new PDFObjectInt(2)); // the replaced value is deleted (ASan would tell)
    PDFObjectInt three(3);
    d.Set("B", three);
    // The dictionary holds a copy made by Set, so this change must not reach it and /B is still
    // written as 3.
    three.SetValue(4);
    EXPECT_EQ(Saved(d), "<</A 2/B 3>>");

    // Remove passes ownership to the caller, hence the unique_ptr; the second call finds no entry
    // and returns null.
    std::unique_ptr<PDFObject> removed(d.Remove("A"));
    ASSERT_TRUE(removed);
    EXPECT_EQ(d.Remove("A"), nullptr);
    EXPECT_EQ(d.GetCount(), 1u);

    CosTestFile file;
    file.Put(5, new PDFObjectName("Image"));
    // The file owns this dictionary once it is put there. The plain pointer is kept to check that
    // lookups return the stored object itself and not a copy.
    auto* resources = new PDFObjectDictionary;
    file.Put(6, resources);
    d.Set("Subtype", PDFObjectReference(5, 0));
    d.Set("Resources", PDFObjectReference(6, 0));
    EXPECT_EQ(d.GetSubtype(&file), "Image");
    EXPECT_EQ(d.GetRequiredDictionary("Resources", &file), resources);

    // Returns the text of the error, or "nothing" when none was thrown, so a call that wrongly
    // succeeds fails the comparison.
    auto message = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("nothing");
    };
    PDFObjectDictionary empty;
    EXPECT_EQ(message([&] { empty.GetSubtype(&file); }), "Dictionary have not entry: Subtype");
    EXPECT_EQ(message([&] { empty.GetRequiredDictionary("Font", &file); }), "Dictionary have not entry: Font");
    // /B exists but holds an integer, so the error concerns the type and not a missing entry.
    EXPECT_EQ(message([&] { d.GetRequiredDictionary("B", &file); }), "Bad object type.");
    d.Set("Subtype", PDFObjectInt(1));
    EXPECT_EQ(message([&] { d.GetSubtype(&file); }), "Bad object type.");

    EXPECT_EQ(PDFObjectLoad::GetPDFObject(d.Get("Resources"), &file), resources);
}

TEST(CosDictionaryKey, SharedAndOwnTextsCompareByTheirBytes)
{
    // Texts the name table keeps are shared; longer ones are the key's own.
    const std::string longText(NameTable::kMaxLength + 1, 'k');
    // Equal texts give the same pointer however the string was built, which is what lets keys
    // share them.
    EXPECT_EQ(NameTable::Find("Type"), NameTable::Find(std::string("Ty") + "pe"));
    EXPECT_EQ(NameTable::Find(longText), nullptr);
    // A text of exactly kMaxLength characters is still kept in the table; one character more and
    // Find answers null, as above.
    ASSERT_NE(NameTable::Find(std::string(NameTable::kMaxLength, 'k')), nullptr);

    struct Case {
        std::string a;
        std::string b;
        int order; // sign of a <=> b
    };
    // The rows mix shared texts with own ones, since the order must follow the bytes and not the
    // way a text is stored or its length. longText comes before "l" although it is far longer,
    // because k is below l.
    const Case cases[] = {
        {"Type", "Type", 0},
        {"Type", "Typf", -1},
        {"B", "b", -1},
        {"b", "\xE9", -1},
        {"", "A", -1},
        {longText, longText, 0},
        {longText, longText + "a", -1},
        {longText, "l", -1},
        {"z", longText, 1},
    };
    for (const Case& c : cases) {
        const DictionaryKey a(c.a);
        const DictionaryKey b(c.b);
        const auto order = a <=> b;
        // Only the sign of a three-way comparison has a meaning, so it is reduced to -1, 0 or 1
        // before it is compared.
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.a << " / " << c.b;
        EXPECT_EQ(a == b, c.order == 0) << c.a << " / " << c.b;
        EXPECT_EQ(a == std::string_view(c.b), c.order == 0) << c.a << " / " << c.b;
        EXPECT_EQ(a.str(), c.a);
    }

    // A copy of an own text is a copy (ASan tells a shared one); a key
    // moved from reads as empty.
    auto owned = std::make_unique<DictionaryKey>(longText);
    DictionaryKey copy(*owned);
    // Starts with a text from the name table, so the assignment below switches the key from a
    // shared text to an own one.
    DictionaryKey assigned("Type");
    assigned = *owned;
    // Destroys the source before the copies are read; a copy that still pointed at its text would
    // now read freed memory.
    owned.reset();
    EXPECT_EQ(copy, longText);
    EXPECT_EQ(assigned, longText);
    DictionaryKey moved(std::move(copy));
    EXPECT_EQ(moved, longText);
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): the state a move leaves
    EXPECT_EQ(copy, DictionaryKey());
}

TEST(CosDictionary, KeysOfAnyLengthFoundClonedAndCompared)
{
    const std::string longKey(NameTable::kMaxLength + 10, 'q');
    PDFObjectDictionary d;
    d.Adopt(longKey, new PDFObjectInt(1));
    d.Adopt("Short", new PDFObjectInt(2));
    d.Adopt(longKey + "r", new PDFObjectInt(3));
    // Replaces the 1 stored above, so a long key has to be matched by its bytes: the name table
    // has no shared pointer for it.
    d.Adopt(longKey, new PDFObjectInt(4));
    // S is 0x53 and sorts before q at 0x71, and longKey sorts before the same text with an r
    // appended because a prefix comes first.
    EXPECT_EQ(Saved(d), "<</Short 2/" + longKey + " 4/" + longKey + "r 3>>");
    EXPECT_EQ(GetIntegerValue(d.Get(longKey)), 4);

    std::unique_ptr<PDFObjectDictionary> clone(d.Clone());
    EXPECT_TRUE(clone->IsEqual(&d));
    std::unique_ptr<PDFObject> removed(clone->Remove(longKey + "r"));
    EXPECT_EQ(GetIntegerValue(removed.get()), 3);
    EXPECT_FALSE(clone->IsEqual(&d));
    EXPECT_EQ(Saved(*clone), "<</Short 2/" + longKey + " 4>>");
    EXPECT_EQ(Saved(d), "<</Short 2/" + longKey + " 4/" + longKey + "r 3>>");
}

TEST(CosDictionary, PoolFriendlyContainersLeaveElementsToTheirPool)
{
    // Declared outside the block so that the objects outlive the containers. The pool deletes them
    // at the end of the test, so a container that deleted its elements too would free them twice.
    std::vector<std::unique_ptr<PDFObject>> pool;
    pool.emplace_back(new PDFObjectInt(1));
    pool.emplace_back(new PDFObjectInt(2));
    pool.emplace_back(new PDFObjectNull);
    {
        ContentStream::PDFObjectDictionary_PoolFriendly dictionary;
        dictionary.Adopt("A", pool[0].get());
        dictionary.Adopt("A", pool[1].get()); // the replaced value stays the pool's
        dictionary.Adopt("N", pool[2].get());
        EXPECT_EQ(dictionary.Get("A"), pool[1].get());
        EXPECT_EQ(dictionary.Get("N"), nullptr);
        ContentStream::PDFObjectArray_PoolFriendly array;
        // The same objects sit in the dictionary and the array at once, which works only because
        // neither container owns them.
        array.Adopt(pool[0].get());
        array.Adopt(pool[1].get());
    }
    // Still alive: the containers did not delete them.
    EXPECT_EQ(PDFObjectCast<PDFObjectInt>(pool[0].get())->GetIntValue(), 1);
}

TEST(CosLoad, LookupsResolveReferences)
{
    CosTestFile file;
    file.Put(1, new PDFObjectInt(42));
    file.Put(2, new PDFObjectName("N"));
    PDFObjectReference r1(1, 0), r2(2, 0), missing(3, 0);
    EXPECT_EQ(GetIntegerValue(PDFObjectLoad::GetPDFObjectNumber(&r1, &file)), 42);
    EXPECT_EQ(PDFObjectLoad::GetPDFObjectName(&r2, &file)->GetValue(), "N");
    // A reference to a missing object resolves to the shared null object, not to a null pointer,
    // so the typed array lookup below fails on its kind.
    EXPECT_EQ(PDFObjectLoad::GetPDFObject(&missing, &file), SharedNullObject());
    EXPECT_THROW(PDFObjectLoad::GetPDFObject(nullptr, &file), std::runtime_error);
    EXPECT_THROW(PDFObjectLoad::GetPDFObjectNumber(&r2, &file), std::runtime_error);
    EXPECT_THROW(PDFObjectLoad::GetPDFObjectName(&r1, &file), std::runtime_error);
    EXPECT_THROW(PDFObjectLoad::GetPDFObjectArray(&missing, &file), std::runtime_error);
    // This lookup answers null for the wrong kind, where the typed PDFObjectLoad functions above
    // throw.
    EXPECT_EQ(GetDictionaryObject(&r1, &file), nullptr);
}

TEST(CosLoad, NumberLookupTakesIntegersAndRealsOnly)
{
    CosTestFile file;
    file.Put(1, new PDFObjectInt(42));
    file.Put(2, new PDFObjectReal(2.5f));
    file.Put(3, new PDFObjectLiteral("12"));
    file.Put(4, new PDFObjectReference(1, 0));
    PDFObjectReference r1(1, 0), r2(2, 0), r3(3, 0), r4(4, 0), missing(9, 0);
    PDFObjectInt direct(7);
    // A direct number comes back as the very object passed in, not as a copy.
    EXPECT_EQ(GetNumberObject(&direct, &file), &direct);
    EXPECT_EQ(GetIntegerValue(GetNumberObject(&r1, &file)), 42);
    EXPECT_EQ(GetNumberValue(GetNumberObject(&r2, &file)), 2.5f);
    // A string of digits, a reference to a reference and a missing object
    // are no numbers.
    EXPECT_EQ(GetNumberObject(&r3, &file), nullptr);
    EXPECT_EQ(GetNumberObject(&r4, &file), nullptr);
    EXPECT_EQ(GetNumberObject(&missing, &file), nullptr);
    PDFObjectName name("1");
    EXPECT_EQ(GetNumberObject(&name, &file), nullptr);
}

namespace {

// Counts the references the lookups resolve.
class CountingFile : public CosTestFile {
public:
    PDFObject* LoadObjByRef(const PDFObjectReference& reference) override
    {
        // Counted before the call is passed on, so a reference to a missing object counts as well.
        ++loads;
        return CosTestFile::LoadObjByRef(reference);
    }
    // A test that resolves a reference itself has to set this back to 0 before it counts the
    // lookups.
    int loads = 0;
};

// Which of the five typed lookups accept the object: "D" dictionary, "A"
// array, "N" number, "B" boolean, "M" name; "-" where one answers null.
// Each that accepts answers the object itself or the resolved one.
std::string Accepting(PDFObject* object, CountingFile& file, PDFObject* expected)
{
    std::string letters;
    auto check = [&](const PDFObject* found, char letter) {
        if (found) {
            // Passing null as expected turns an accepted object into a failure here, in addition
            // to the letter it adds to the result.
            EXPECT_EQ(found, expected) << letter;
        }
        letters += found ? letter : '-';
    };
    check(GetDictionaryObject(object, &file), 'D');
    check(GetArrayObject(object, &file), 'A');
    check(GetNumberObject(object, &file), 'N');
    check(GetBooleanObject(object, &file), 'B');
    check(GetNameObject(object, &file), 'M');
    return letters;
}

} // namespace

// The typed lookups: the wrong kind is skipped (null, nothing thrown),
// there is no conversion between kinds, and a reference is resolved once.
TEST(CosLoad, TypedLookupsAcceptOneKindEach)
{
    struct Case {
        const char* name;
        PDFObject* object;
        const char* accepted;
    };
    std::vector<std::unique_ptr<PDFObject>> owned;
    // The cases hold plain pointers, so owned keeps their objects alive until the test ends.
    auto own = [&](PDFObject* object) {
        owned.emplace_back(object);
        return object;
    };
    const Case cases[] = {
        {"dictionary", own(new PDFObjectDictionary), "D----"},
        {"array", own(new PDFObjectArray), "-A---"},
        {"integer", own(new PDFObjectInt(1)), "--N--"},
        {"real", own(new PDFObjectReal(0.5f)), "--N--"},
        {"boolean", own(new PDFObjectBool(true)), "---B-"},
        {"name", own(new PDFObjectName("Yes")), "----M"},
        {"literal of digits", own(new PDFObjectLiteral("12")), "-----"},
        {"hexadecimal string", own(new PDFObjectHexString(std::string("1"))), "-----"},
        {"null", own(new PDFObjectNull), "-----"},
        {"stream", own(new PDFObjectStream), "-----"},
    };
    for (const Case& c : cases) {
        CountingFile file;
        EXPECT_EQ(Accepting(c.object, file, c.object), c.accepted) << c.name;
        // A direct object is answered without the file.
        EXPECT_EQ(file.loads, 0) << c.name;
    }
    // The same kinds behind a reference give the resolved objects, each
    // lookup resolving the reference once.
    for (const Case& c : cases) {
        CountingFile file;
        // The file takes ownership of what it is given, so it gets a clone; the original still
        // belongs to owned.
        file.Put(5, c.object->Clone());
        PDFObjectReference reference(5, 0);
        // The lookups must return the file's own object, so the expected pointer is fetched from
        // the file. That adds a load, which is why the counter is reset next.
        PDFObject* resolved = file.LoadObjByRef(reference);
        file.loads = 0;
        EXPECT_EQ(Accepting(&reference, file, resolved), c.accepted) << c.name << " by reference";
        // Five lookups make one load each, including those that then reject the kind.
        EXPECT_EQ(file.loads, 5) << c.name;
    }
}

TEST(CosLoad, TypedLookupsFollowOneReferenceOnly)
{
    CountingFile file;
    file.Put(1, new PDFObjectDictionary);
    file.Put(2, new PDFObjectReference(1, 0));
    file.Put(3, new PDFObjectReference(4, 0));
    file.Put(4, new PDFObjectBool(false));
    PDFObjectReference toReference(2, 0), toBoolean(3, 0), missing(9, 0);
    // A reference to a reference fails every kind test, even when the
    // second one would lead to the right kind.
    EXPECT_EQ(Accepting(&toReference, file, nullptr), "-----");
    // Five loads and not ten: each lookup stops when the first reference turns out to lead to
    // another one.
    EXPECT_EQ(file.loads, 5);
    EXPECT_EQ(Accepting(&toBoolean, file, nullptr), "-----");
    // A reference to an object the file does not hold is null too.
    EXPECT_EQ(Accepting(&missing, file, nullptr), "-----");
    // No file: a reference cannot be followed.
    EXPECT_EQ(GetDictionaryObject(&toReference, nullptr), nullptr);
    // An integer 1 is no boolean; no object is no object of any kind.
    PDFObjectInt one(1);
    EXPECT_EQ(GetBooleanObject(&one, &file), nullptr);
    EXPECT_EQ(GetNameObject(nullptr, &file), nullptr);
}

TEST(CosReference, OrderedByGenerationThenNumber)
{
    PDFObjectReferenceLess less;
    // The generation decides before the number, so 9 0 comes before 1 1.
    EXPECT_TRUE(less(PDFObjectReference(9, 0), PDFObjectReference(1, 1)));
    EXPECT_TRUE(less(PDFObjectReference(1, 0), PDFObjectReference(2, 0)));
    // Equal references must compare as not less in either direction, as the ordered standard
    // containers require.
    EXPECT_FALSE(less(PDFObjectReference(2, 0), PDFObjectReference(2, 0)));
    // Numbers compare unsigned; as a signed 32-bit value 0x80000000 would be negative and come
    // before 1. The next line checks the same for generation 0x8000.
    EXPECT_TRUE(less(PDFObjectReference(1, 0), PDFObjectReference(0x80000000u, 0)));
    EXPECT_TRUE(less(PDFObjectReference(1, 1), PDFObjectReference(1, 0x8000)));
}

namespace {

// A global locale that writes numbers with a decimal comma and grouping.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups have three digits, so a stream using this locale would write 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(CosSave, NumbersIgnoreTheGlobalLocale)
{
    // global returns the locale it replaces, which is kept for restoring. The new locale takes
    // over the facet and deletes it, so no delete is needed here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    PDFObjectArray array;
    array.Add(PDFObjectReal(1234.5f));
    array.Add(PDFObjectInt(1234567));
    array.Add(PDFObjectReference(1000, 0));
    const std::string written = Saved(array);
    // Restored before the check, so that a failure message and later tests do not run under the
    // comma locale.
    std::locale::global(previous);
    EXPECT_EQ(written, "[1234.5 1234567 1000 0 R]");
}
