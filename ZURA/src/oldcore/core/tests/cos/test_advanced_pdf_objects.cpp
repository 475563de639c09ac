/*
 * Checks the holders CPDF_Array and CPDF_Dictionary, which wrap either a direct value or a
 * reference. A direct value is copied in, while a reference is looked up through the file passed
 * to each Get call. MakeIndirect turns the first form into the second. The number and text given
 * to a constructor are what its exception carries when the object is of another kind.
 */
#include "cos/Advanced_PDF_Objects.h"

#include "cos_test_file.h"
#include "cos_test_util.h"

#include <gtest/gtest.h>

using namespace Core;

TEST(CosHolders, DirectValuesAreCopies)
{
    PDFObjectArray kids;
    kids.Add(PDFObjectReference(3, 0));
    CPDF_Array array(&kids, 47, "Kids");
    // Added after the holder was built, so the count of 1 below shows that the holder has its own
    // copy.
    kids.Add(PDFObjectInt(1));
    ASSERT_NE(array.Get_Array(nullptr), nullptr);
    EXPECT_EQ(array.Get_Array(nullptr)->GetCount(), 1u);
    EXPECT_EQ(array.GetKind(), 0);
    EXPECT_EQ(array.GetReference(), nullptr);

    PDFObjectDictionary catalog;
    catalog.Set("Type", PDFObjectName("Catalog"));
    CPDF_Dictionary dictionary(&catalog, 35, "Root");
    EXPECT_EQ(dictionary.GetKind(), 1);
    EXPECT_EQ(Saved(*dictionary.Save()), "<</Type/Catalog>>");

    // Copying a holder copies its value too: the change made through the copy must not reach the
    // original.
    CPDF_Dictionary copy(dictionary);
    copy.Get_Dictionary(nullptr)->Set("Extra", PDFObjectInt(1));
    EXPECT_EQ(Saved(*dictionary.Save()), "<</Type/Catalog>>");
}

TEST(CosHolders, ReferencesResolveThroughTheFile)
{
    CosTestFile file;
    // The file takes ownership in Put. The raw pointer is kept to check by address that the holder
    // returns the stored object and not a copy.
    auto* pages = new PDFObjectDictionary;
    file.Put(2, pages);
    file.Put(3, new PDFObjectArray);

    PDFObjectReference toPages(2, 0), toArray(3, 0), missing(9, 0);
    CPDF_Dictionary holder(&toPages, 44, "Pages");
    EXPECT_EQ(holder.Get_Dictionary(&file), pages);
    EXPECT_EQ(Saved(*holder.Save()), "2 0 R");

    // The file answers an unknown number with the shared null object, which the holder reports as
    // nullptr and not as an error.
    EXPECT_EQ(CPDF_Dictionary(&missing, 44, "x").Get_Dictionary(&file), nullptr);
    EXPECT_EQ(CPDF_Array(&missing, 44, "x").Get_Array(&file), nullptr);
    // An object that exists but has the wrong kind raises the fixed code 23, not the caller's 44.
    EXPECT_TRUE(RaisesCore<CObjects_Exception>(
        [&] { CPDF_Dictionary(&toArray, 44, "x").Get_Dictionary(&file); }, 23, "Reference is not Dictionary"));
    EXPECT_TRUE(RaisesCore<CObjects_Exception>(
        [&] { CPDF_Array(&toPages, 44, "x").Get_Array(&file); }, 23, "Reference is not Array"));

    CPDF_Dictionary byNumber(7, 2);
    EXPECT_EQ(byNumber.GetReference()->GetNumber(), 7u);
    EXPECT_EQ(byNumber.GetReference()->GetGeneration(), 2);
}

TEST(CosHolders, OtherKindsRaiseTheCallersCode)
{
    PDFObjectInt number(5);
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { CPDF_Array(&number, 47, "Kids"); }, 47, "Kids"));
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { CPDF_Dictionary(&number, 51, "Page"); }, 51, "Page"));
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { CPDF_Dictionary(nullptr, 51, "Page"); }, 51, "Page"));
    try {
        CPDF_Array array(&number, 47, "Kids");
    } catch (const CDocument_Exception& e) {
        EXPECT_NE(std::string(e.what()).find("In function: Core::CPDF_Array::Init\n"), std::string::npos);
    }
}

TEST(CosHolders, MakeIndirectHandsTheValueToTheFile)
{
    CosTestFile file;
    PDFObjectDictionary info;
    info.Set("Title", PDFObjectLiteral("T"));
    CPDF_Dictionary holder(&info, 1, "Info");
    // The test file numbers new objects from 100, so this value becomes 100 and the array below
    // 101.
    holder.MakeIndirect(file);
    ASSERT_NE(holder.GetReference(), nullptr);
    EXPECT_EQ(Saved(*holder.Save()), "100 0 R");
    PDFObjectDictionary* stored = holder.Get_Dictionary(&file);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Saved(*stored), "<</Title(T)>>");

    PDFObjectArray nums;
    CPDF_Array array(&nums, 1, "Nums");
    array.MakeIndirect(file);
    EXPECT_EQ(array.GetReference()->GetNumber(), 101u);
    EXPECT_NE(array.Get_Array(&file), nullptr);
}
