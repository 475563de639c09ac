/*
 * Exercises PDF stream objects from construction through writing, cloning and decoding. A stream
 * takes its length, filter and parameter entries out of the dictionary it is built from and keeps
 * the other entries for lookup by key. Its load state then decides what happens to the bytes: raw
 * data is written as it stands, while decoded data is compressed on the way out. Saving or
 * decoding drops the bytes from memory, though a memory-resident stream keeps them after decoding.
 * Whole written byte strings are compared, so the order of entries and the offset of the data are
 * fixed here too.
 */
#include "cos/PDFObject.h"

#include "cos_test_file.h"
#include "cos_test_util.h"
#include "filters/Flate_Filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace Core;

namespace {

// The array is exactly as long as the text, with no terminating zero, so callers pass the length
// separately when they hand the array over to a stream.
std::unique_ptr<uint8_t[]> BytesOf(const std::string& text)
{
    auto bytes = std::make_unique<uint8_t[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());
    return bytes;
}

// Decodes with the filter directly, so a check on written data does not depend on the stream class
// reading its own output back. DecodeBytes hands over an array through out, which has to be
// released with delete[] once it is copied.
std::string Inflate(const std::string& compressed)
{
    CFlate_Filter filter;
    uint8_t* out = nullptr;
    int32_t length = 0;
    filter.DecodeBytes(reinterpret_cast<const uint8_t*>(compressed.data()), static_cast<int32_t>(compressed.size()),
        out, length);
    std::string text(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
    delete[] out;
    return text;
}

} // namespace

TEST(CosStream, DictionaryEntriesGoToTheirFields)
{
    PDFObjectDictionary d;
    d.Set("Length", PDFObjectReference(5, 0));
    d.Set("Type", PDFObjectName("XObject"));
    d.Set("Filter", PDFObjectName("DCTDecode"));
    PDFObjectStream stream(d);
    // An indirect /Length leaves the declared length at 0 until SetResolvedLength supplies the
    // number, so ask IsLengthResolved before taking that 0 as a length.
    EXPECT_FALSE(stream.IsLengthResolved());
    EXPECT_EQ(stream.GetDeclaredLength(), 0);
    EXPECT_EQ(stream.GetLengthReference()->GetNumber(), 5u);
    EXPECT_EQ(stream.GetFilterKind(), EFK_DCT);
    EXPECT_EQ(PDFObjectCast<PDFObjectName>(stream.GetEntry("Type"))->GetValue(), "XObject");
    // /Filter has moved into a field of its own, so a lookup by key no longer finds it, while
    // /Type stays an ordinary entry.
    EXPECT_EQ(stream.GetEntry("Filter"), nullptr);
    stream.SetResolvedLength(7);
    EXPECT_TRUE(stream.IsLengthResolved());

    // /DecodeParms wins over /DP whatever their order.
    PDFObjectDictionary both;
    PDFObjectDictionary dp, decodeParms;
    dp.Set("Columns", PDFObjectInt(1));
    decodeParms.Set("Columns", PDFObjectInt(2));
    both.Set("DP", dp);
    both.Set("DecodeParms", decodeParms);
    both.Set("DL", PDFObjectInt(99));
    PDFObjectStream withParms(both);
    // The two dictionaries differ only in /Columns, so the value 2 shows which one was kept.
    EXPECT_EQ(GetIntegerValue(withParms.GetDecodeParmsDictionary()->Get("Columns")), 2);
    EXPECT_EQ(withParms.GetDecodedLength(), 99);
}

TEST(CosStream, MalformedGoverningEntriesRaise20)
{
    struct Case {
        const char* key;
        std::function<PDFObject*()> value;
        const char* message;
    };
    // Each value comes from a function because the dictionary takes ownership of a new object. The
    // messages are compared exactly: the one for Length has a leading space, and a wrong /DP is
    // reported under the name DecodeParms.
    const Case cases[] = {
        {"Length", [] { return new PDFObjectName("x"); }, " Wrong stream format. Type Length"},
        {"Filter", [] { return new PDFObjectLiteral("FlateDecode"); }, "Wrong stream format. Type Filter"},
        {"DecodeParms", [] { return new PDFObjectInt(1); }, "Wrong stream format. Type DecodeParms"},
        {"DP", [] { return new PDFObjectName("x"); }, "Wrong stream format. Type DecodeParms"},
        {"F", [] { return new PDFObjectLiteral("file.dat"); }, "Wrong stream format. Type F"},
        {"FFilter", [] { return new PDFObjectReference(1, 0); }, "Wrong stream format. Type FFilter"},
        {"FDecodeParms", [] { return new PDFObjectNull; }, "Wrong stream format. Type FDecodeParms"},
        {"DL", [] { return new PDFObjectReal(1.5f); }, "Wrong stream format. Type DL"},
    };
    for (const Case& c : cases) {
        PDFObjectDictionary d;
        d.Set("Length", PDFObjectInt(0));
        // In the Length row this replaces the valid 0 set above, so each dictionary holds exactly
        // one malformed entry.
        d.Put(c.key, std::unique_ptr<PDFObject>(c.value()));
        EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { PDFObjectStream stream(d); }, ECE_BadStreamDictionary,
            c.message))
            << c.key;
    }
}

TEST(CosStream, SaveRawDataRecordsTheDataOffset)
{
    // EFK_Flate only says how the bytes are already encoded; raw data is not compressed on saving,
    // so abc comes out unchanged.
    PDFObjectStream stream(BytesOf("abc"), 3, EFK_Flate);
    EXPECT_EQ(stream.GetLoadState(), ESLS_Raw);
    CMemory_Output_Buffer out(1024);
    out.WriteString("12 0 obj\r\n");
    EXPECT_TRUE(stream.Save(out, false));
    EXPECT_EQ(out.GetString(), "12 0 obj\r\n<</Length 3/Filter/FlateDecode>>stream\r\nabc\r\nendstream");
    // Offset 50 is the 10 bytes already in the buffer, 32 for the dictionary and 8 for the word
    // stream with its CR LF.
    EXPECT_EQ(stream.GetDataOffset(), 50);
    EXPECT_EQ(out.GetString().substr(50, 3), "abc");
    // The bytes now live in the written file only.
    EXPECT_EQ(stream.GetLoadState(), ESLS_NotRead);
    EXPECT_EQ(stream.GetData(), nullptr);
    EXPECT_EQ(stream.GetDataLength(), 0);
}

TEST(CosStream, SaveWritesGoverningEntriesThenTheOthersInKeyOrder)
{
    PDFObjectDictionary d;
    d.Set("Type", PDFObjectName("XObject"));
    d.Set("BBox", PDFObjectArray(Math::Rectangle(0, 0, 10, 10)));
    d.Set("Filter", PDFObjectReference(7, 0));
    PDFObjectArray parms;
    parms.Add(PDFObjectNull());
    d.Set("DecodeParms", parms);
    d.Set("F", PDFObjectReference(8, 0));
    d.Set("FFilter", PDFObjectName("LZWDecode"));
    d.Set("DL", PDFObjectInt(4));
    PDFObjectStream stream(d);
    // The dictionary has no /Length, so Save takes the 4 from these bytes. They are not marked as
    // decoded and are written unchanged, although a filter is named.
    stream.SetData(reinterpret_cast<const uint8_t*>("wxyz"), 4);
    EXPECT_EQ(Saved(stream),
        "<</Length 4/Filter 7 0 R/DecodeParms[null]/F 8 0 R/FFilter /LZWDecode/DL 4/BBox[0 0 10 10]/Type/XObject>>"
        "stream\r\nwxyz\r\nendstream");
}

TEST(CosStream, SaveOfDecodedDataCompressesWithFlateOnly)
{
    PDFObjectDictionary d;
    PDFObjectArray filters;
    filters.Add(PDFObjectName("ASCII85Decode"));
    filters.Add(PDFObjectName("FlateDecode"));
    d.Set("Filter", filters);
    PDFObjectDictionary parms;
    parms.Set("Predictor", PDFObjectInt(12));
    d.Set("DecodeParms", parms);
    d.Set("Subtype", PDFObjectName("Form"));
    PDFObjectStream stream(d);
    const std::string content = "BT /F1 12 Tf (Hello) Tj ET";
    stream.SetData(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size()));
    // Marks the bytes as plain content, so Save has to compress them and replace the filter list:
    // ASCII85 and the predictor no longer describe what is written.
    stream.SetLoadState(ESLS_Decoded);

    const std::string written = Saved(stream);
    const std::string head = "<</Length ";
    ASSERT_EQ(written.compare(0, head.size(), head), 0);
    const size_t dictEnd = written.find(">>stream\r\n");
    ASSERT_NE(dictEnd, std::string::npos);
    const std::string dictionary = written.substr(0, dictEnd + 2);
    // stoi stops at the slash of /Filter, which leaves just the length.
    const int length = std::stoi(written.substr(head.size()));
    EXPECT_EQ(dictionary, head + std::to_string(length) + "/Filter/FlateDecode/Subtype/Form>>");
    // Skips 10 bytes from the match, 2 for >> and 8 for stream with CR LF, to reach the first data
    // byte.
    const std::string data = written.substr(dictEnd + 10, static_cast<size_t>(length));
    EXPECT_EQ(written.substr(dictEnd + 10 + static_cast<size_t>(length)), "\r\nendstream");
    EXPECT_EQ(Inflate(data), content);

    // The old filter chain and its parameters are gone from the object too.
    EXPECT_EQ(stream.GetFilterArray(), nullptr);
    EXPECT_EQ(stream.GetDecodeParmsDictionary(), nullptr);
    EXPECT_EQ(stream.GetFilterKind(), EFK_Flate);
    EXPECT_EQ(stream.GetDeclaredLength(), length);
}

TEST(CosStream, ConstructorsAndFilterKinds)
{
    PDFObjectStream none(BytesOf("x"), 1, EFK_None);
    EXPECT_EQ(Saved(none), "<</Length 1>>stream\r\nx\r\nendstream");
    // A kind outside the known range falls back to Flate instead of raising an error.
    PDFObjectStream outOfRange(BytesOf("x"), 1, 42);
    EXPECT_EQ(outOfRange.GetFilterKind(), EFK_Flate);
    for (int kind = 1; kind <= 9; ++kind)
        EXPECT_EQ(PDFObjectStream(nullptr, 0, kind).GetFilterKind(), kind);

    PDFObjectDictionary single;
    PDFObjectArray one;
    one.Add(PDFObjectName("FlateDecode"));
    single.Set("Filter", one);
    // A filter given as an array yields no single kind, even with one element, unlike the plain
    // name DCTDecode in the first test.
    EXPECT_EQ(PDFObjectStream(single).GetFilterKind(), EFK_None);

    PDFObjectStream copy(std::string("hello"));
    EXPECT_EQ(copy.GetDataLength(), 5);
    EXPECT_EQ(copy.GetDeclaredLength(), 5);
    EXPECT_EQ(copy.GetLoadState(), ESLS_Raw);

    // A UTF-16 string is taken as the path of a source file, where the std::string constructor
    // above takes the data itself.
    PDFObjectStream file(std::u16string(u"/tmp/source.bin"));
    EXPECT_EQ(file.GetSourcePath(), u"/tmp/source.bin");
    EXPECT_EQ(file.GetFilterKind(), EFK_Flate);
    EXPECT_EQ(file.GetLoadState(), ESLS_Raw);
    EXPECT_EQ(FilterKindName(EFK_None), nullptr);
    EXPECT_STREQ(FilterKindName(EFK_JPX), "JPXDecode");
}

TEST(CosStream, CloneEqualityAndMetadata)
{
    PDFObjectDictionary d;
    d.Set("Length", PDFObjectInt(3));
    d.Set("Metadata", PDFObjectReference(9, 0));
    PDFObjectStream stream(d);
    stream.SetData(reinterpret_cast<const uint8_t*>("abc"), 3);
    stream.SetLoadState(ESLS_Decrypted);
    stream.SetDataOffset(1000);
    stream.SetObjectId(4, 1);
    stream.SetMemoryResident(true);

    std::unique_ptr<PDFObjectStream> clone(stream.Clone());
    EXPECT_EQ(clone->GetDataLength(), 3);
    EXPECT_NE(clone->GetData(), stream.GetData());
    EXPECT_EQ(clone->GetLoadState(), ESLS_Decrypted);
    EXPECT_EQ(clone->GetObjectNumber(), 4u);
    EXPECT_TRUE(clone->IsMemoryResident());
    EXPECT_TRUE(stream.IsEqual(clone.get()));

    // Streams at different data offsets make IsEqual raise a wrong-value error instead of
    // answering false, so its callers must expect an exception even between two streams.
    clone->SetDataOffset(2000);
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { stream.IsEqual(clone.get()); }, ECE_WrongObjectValue,
        "PDFObjectStream"));
    PDFObjectDictionary other;
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { stream.IsEqual(&other); }, ECE_WrongObjectType,
        "Object type isn't Stream"));
    EXPECT_FALSE(stream.IsEqual(nullptr));

    EXPECT_TRUE(stream.RemoveMetadata());
    EXPECT_FALSE(stream.RemoveMetadata());
    // The clone has its own entries, so removing /Metadata from the original leaves it here.
    EXPECT_NE(clone->GetEntry("Metadata"), nullptr);
}

TEST(CosStream, DecodedDataAndFreeing)
{
    CosTestFile file;
    PDFObjectStream stream(std::string("data"));
    EXPECT_EQ(stream.GetDecodedData(&file), "data");
    EXPECT_EQ(stream.GetLoadState(), ESLS_NotRead);
    EXPECT_EQ(stream.GetData(), nullptr);

    PDFObjectStream resident(std::string("kept"));
    resident.SetMemoryResident(true);
    EXPECT_EQ(resident.GetDecodedData(&file), "kept");
    EXPECT_EQ(resident.GetDataLength(), 4);
    // FreeData has no effect on a memory-resident stream; the 4 bytes stay.
    resident.FreeData();
    EXPECT_EQ(resident.GetDataLength(), 4);

    file.decodeSucceeds = false;
    PDFObjectStream failing(std::string("x"));
    try {
        failing.GetDecodedData(&file);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Load Stream failed.");
    }
    // A failed decode keeps the bytes, unlike a successful one.
    EXPECT_EQ(failing.GetDataLength(), 1);
}
