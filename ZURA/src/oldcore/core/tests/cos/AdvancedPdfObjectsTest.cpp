/*
 * Exercises the two holders CPDF_Array and CPDF_Dictionary, which wrap a PDF value given either
 * directly or as a reference. A direct value is copied into the holder, while a reference is kept
 * and looked up through the file passed to the Get call. The tests then separate two failures: a
 * source of the wrong kind raises CDocument_Exception at construction, and a reference leading to
 * the wrong kind raises CObjects_Exception at Get.
 */
#include "cos/PDFObjectWrapper.h"

#include "cos_test_file.h"
#include "cos_test_util.h"

#include <gtest/gtest.h>

using namespace Core;

TEST(CosHolders, DirectValuesAreCopies)
{
    PDFObjectArray kids;
    kids.Add(PDFObjectReference(3, 0));
    CPDF_Array array(&kids, ECE_BadPageTreeNode, "Kids");
    kids.Add(PDFObjectInt(1));
    ASSERT_NE(array.Get_Array(nullptr), nullptr);
    // The second Add came after construction, so a count of 1 proves the copy; a shared array
    // would give 2.
    EXPECT_EQ(array.Get_Array(nullptr)->GetCount(), 1u);
    EXPECT_EQ(array.GetKind(), 0);
    EXPECT_EQ(array.GetReference(), nullptr);

    PDFObjectDictionary catalog;
    catalog.Set("Type", PDFObjectName("Catalog"));
    CPDF_Dictionary dictionary(&catalog, ECE_NoCatalog, "Root");
    EXPECT_EQ(dictionary.GetKind(), 1);
    EXPECT_EQ(Saved(*dictionary.Save()), "<</Type/Catalog>>");

    CPDF_Dictionary copy(dictionary);
    // Get_Dictionary hands out a modifiable pointer into the copied holder, so a shallow copy
    // would show Extra in the original as well.
    copy.Get_Dictionary(nullptr)->Set("Extra", PDFObjectInt(1));
    EXPECT_EQ(Saved(*dictionary.Save()), "<</Type/Catalog>>");
}

TEST(CosHolders, ReferencesResolveThroughTheFile)
{
    CosTestFile file;
    auto* pages = new PDFObjectDictionary;
    file.Put(2, pages);
    file.Put(3, new PDFObjectArray);

    PDFObjectReference toPages(2, 0), toArray(3, 0), missing(9, 0);
    CPDF_Dictionary holder(&toPages, ECE_NoPageTreeRoot, "Pages");
    // Comparing addresses shows that a reference yields the file's own object, not a copy.
    EXPECT_EQ(holder.Get_Dictionary(&file), pages);
    EXPECT_EQ(Saved(*holder.Save()), "2 0 R");

    // An object number the file does not have gives null without an exception; callers must test
    // the result.
    EXPECT_EQ(CPDF_Dictionary(&missing, ECE_NoPageTreeRoot, "x").Get_Dictionary(&file), nullptr);
    EXPECT_EQ(CPDF_Array(&missing, ECE_NoPageTreeRoot, "x").Get_Array(&file), nullptr);
    EXPECT_TRUE(RaisesCore<CObjects_Exception>(
        [&] { CPDF_Dictionary(&toArray, ECE_NoPageTreeRoot, "x").Get_Dictionary(&file); }, ECE_CannotLoadObject,
        "Reference is not Dictionary"));
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { CPDF_Array(&toPages, ECE_NoPageTreeRoot, "x").Get_Array(&file); },
        ECE_CannotLoadObject, "Reference is not Array"));

    CPDF_Dictionary byNumber(7, 2);
    EXPECT_EQ(byNumber.GetReference()->GetNumber(), 7u);
    EXPECT_EQ(byNumber.GetReference()->GetGeneration(), 2);
}

TEST(CosHolders, OtherKindsRaiseTheCallersCode)
{
    PDFObjectInt number(5);
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { CPDF_Array(&number, ECE_BadPageTreeNode, "Kids"); },
        ECE_BadPageTreeNode, "Kids"));
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { CPDF_Dictionary(&number, ECE_BadPage, "Page"); }, ECE_BadPage,
        "Page"));
    // A null source takes the same path as a value of the wrong kind.
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { CPDF_Dictionary(nullptr, ECE_BadPage, "Page"); }, ECE_BadPage,
        "Page"));
    try {
        CPDF_Array array(&number, ECE_BadPageTreeNode, "Kids");
    } catch (const CDocument_Exception& e) {
        EXPECT_NE(std::string(e.what()).find("In function: Core::CPDF_Array::Init\n"), std::string::npos);
    }
}

TEST(CosHolders, MakeIndirectHandsTheValueToTheFile)
{
    CosTestFile file;
    PDFObjectDictionary info;
    info.Set("Title", PDFObjectLiteral("T"));
    CPDF_Dictionary holder(&info, ECE_BadCatalogEntry, "Info");
    holder.MakeIndirect(file);
    ASSERT_NE(holder.GetReference(), nullptr);
    // The test file numbers added objects from 100, so the dictionary becomes 100 and the array
    // below 101.
    EXPECT_EQ(Saved(*holder.Save()), "100 0 R");
    PDFObjectDictionary* stored = holder.Get_Dictionary(&file);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Saved(*stored), "<</Title(T)>>");

    PDFObjectArray nums;
    CPDF_Array array(&nums, ECE_BadCatalogEntry, "Nums");
    array.MakeIndirect(file);
    EXPECT_EQ(array.GetReference()->GetNumber(), 101u);
    EXPECT_NE(array.Get_Array(&file), nullptr);
}
