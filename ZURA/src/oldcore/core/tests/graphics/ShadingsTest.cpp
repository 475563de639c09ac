// Shadings of every type and patterns, loaded from small files through the
// document's repository: the entries read, the meshes decoded from their
// bits, what damaged meshes give, and what shadings and patterns save as.
#include "font_test_util.h"
#include "graphics_test_document.h"

#include "base/Core_Exception.h"
#include "base/Limits.h"
#include "content/GraphicsObject.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "cos/PDFObjectWrapper.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "resources/PageRepository.h"
#include "graphics/Pattern.h"
#include "graphics/Function.h"
#include "graphics/Shading.h"
#include "fonts/Text_State.h"
#include "graphics/XObject.h"
#include "fonts/FontResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace Core;

namespace {

// Builds the text of a stream object from entries given without their brackets. Length counts the
// data alone, not the newline before endstream, and comes from the string's size, so data with
// zero bytes is kept whole.
std::string Stream(const std::string& entries, const std::string& data)
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// Packs bit fields most significant bit first, as a mesh stream holds them.
class BitWriter {
public:
    // Takes the lowest bits of value, highest first, and shifts each into the current byte. Put(5,
    // 4) adds 0101. The 64-bit argument lets whole 32-bit fields through, and fields may straddle
    // bytes because the byte is flushed inside the loop. Returning the writer allows chained
    // calls.
    BitWriter& Put(uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1));
            if (++used_ == 8)
                Flush();
        }
        return *this;
    }
    // Fills the current byte with zero bits, and does nothing on a byte boundary, so calling it
    // twice adds no extra byte. With 4 bits used it puts 4 more, and the last of these flushes the
    // byte.
    BitWriter& Align()
    {
        if (used_)
            Put(0, 8 - used_);
        return *this;
    }
    std::string Bytes()
    {
        // Without this a last, partly filled byte would be lost. It also means that reading the
        // bytes changes the writer: fields put afterwards start on a new byte.
        Align();
        return bytes_;
    }

private:
    void Flush()
    {
        bytes_.push_back(static_cast<char>(current_));
        current_ = 0;
        used_ = 0;
    }
    std::string bytes_;
    // The bits gathered so far sit in the low used_ bits; used_ stays between 0 and 7 between
    // calls.
    uint8_t current_ = 0;
    int used_ = 0;
};

// A document whose page lists the resources given; the shading or pattern
// under a name is loaded through the page's resource dictionary.
struct ShadingDocument {
    // The resources are written into the page dictionary, which is object 3, and the given objects
    // are keyed by their object numbers. Tests refer to those numbers when they check references.
    ShadingDocument(const std::string& name, const std::string& resources, const std::map<int, std::string>& objects)
        : doc(name, objects, "/Resources " + resources)
    {
        page = std::make_shared<PageRepository>(doc.repository());
        auto* holder = PDFObjectCast<PDFObjectDictionary>(doc.Object(3));
        auto* dictionary = GetDictionaryObject(holder->Get("Resources"), &doc.file());
        // The dictionary found belongs to the file's object, and the page wants shared ownership,
        // so it gets a copy of its own.
        page->SetResources(std::shared_ptr<PDFObjectDictionary>(dictionary->Clone()));
    }

    // Gives null when the name finds nothing and also when the shading is of another type than T,
    // so an ASSERT_TRUE on the result checks the class as well. Errors in required entries come
    // out as exceptions.
    template <class T = Shading>
    std::shared_ptr<T> Get(const std::string& name)
    {
        return std::dynamic_pointer_cast<T>(page->GetResource(name, ResourceKind::Shading));
    }
    template <class T = Pattern>
    std::shared_ptr<T> GetPattern(const std::string& name)
    {
        return std::dynamic_pointer_cast<T>(page->GetResource(name, ResourceKind::Pattern));
    }
    // Searches the diagnostics of the whole file for a part of their text, so a match says that
    // some object raised it, not which one.
    bool HasDiagnostic(const std::string& part)
    {
        for (const PDFDiagnostic& d : doc.file().GetDiagnostics().Get()) {
            if (d.text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // Declared before page because page is built on this document's repository: it must be
    // constructed first and destroyed last.
    GraphicsDocument doc;
    std::shared_ptr<PageRepository> page;
};

// Maps t in 0..1 to t itself, with a single output, which suits the one component of DeviceGray.
const char* const kLinear = "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>";

// The label tells which vertex failed when the check is made from a loop.
void ExpectVertex(const ShadingVertex& vertex, float x, float y, const std::string& where)
{
    EXPECT_FLOAT_EQ(vertex.x, x) << where;
    EXPECT_FLOAT_EQ(vertex.y, y) << where;
}

// ------------------------------------------------------------ types 1 to 3

TEST(Shadings, FunctionBasedTypesReadTheirEntries)
{
    // Each entry leaves out or turns round something different: Fn has its BBox corners reversed,
    // Ax has no ColorSpace, Up has its own Domain, and Plain has nothing beyond the coordinates
    // and the function.
    ShadingDocument doc("shading-types-1-3", "<</Shading<</Fn 10 0 R/Ax 11 0 R/Up 12 0 R/Rad 13 0 R/Plain 14 0 R>>>>",
        {{10,
             std::string("<</ShadingType 1/ColorSpace/DeviceRGB/Matrix[2 0 0 2 10 10]/BBox[1 1 0 0]"
                         "/Domain[0 2 0 3]/Function ")
                 + kLinear + ">>"},
            {11,
                std::string("<</ShadingType 2/Coords[0 0 0 2]/Extend[true false]/Function ") + kLinear
                    + "/Background[0.5]/AntiAlias true>>"},
            {12, std::string("<</ShadingType 2/Coords[0 0 3 4]/Domain[1 2]/Function ") + kLinear + ">>"},
            {13, std::string("<</ShadingType 3/Coords[1 2 3 4 5 6]/Extend[false true]/Function ") + kLinear + ">>"},
            {14, std::string("<</ShadingType 2/Coords[0 0 1 0]/Function ") + kLinear + ">>"}});

    auto function = doc.Get<ShadingFunction>("Fn");
    ASSERT_TRUE(function);
    EXPECT_EQ(function->colorSpace, ColorSpaceDeviceRgb::Get());
    EXPECT_EQ(function->domain, (std::array<float, 4>{0, 2, 0, 3}));
    ASSERT_TRUE(function->function);
    // The normalised box [0 0 1 1] through the matrix.
    const Math::Rectangle box = function->GetBBox();
    // Both corners go through the matrix: 0 * 2 + 10 = 10 and 1 * 2 + 10 = 12.
    EXPECT_FLOAT_EQ(box.x1, 10);
    EXPECT_FLOAT_EQ(box.y1, 10);
    EXPECT_FLOAT_EQ(box.x2, 12);
    EXPECT_FLOAT_EQ(box.y2, 12);

    auto axial = doc.Get<ShadingAxial>("Ax");
    ASSERT_TRUE(axial);
    EXPECT_EQ(axial->GetShadingType(), 2);
    // No ColorSpace is given in the file, so the shading falls back to DeviceGray instead of
    // failing.
    EXPECT_EQ(axial->colorSpace, ColorSpaceDeviceGray::Get());
    EXPECT_TRUE(axial->extendStart);
    EXPECT_FALSE(axial->extendEnd);
    EXPECT_TRUE(axial->antiAlias);
    ASSERT_TRUE(axial->background);
    EXPECT_EQ(axial->background->GetComponents(), std::vector<float>{0.5f});
    // Exact for a quarter turn: (0, 0) -> (0, 2).
    EXPECT_EQ(axial->axisMatrix.a, 0);
    // The matrix takes the unit x axis onto the axis of the shading, so (1, 0) lands on the end
    // point (0, 2). The y axis goes to the perpendicular (-2, 0) of the same length.
    EXPECT_EQ(axial->axisMatrix.b, 2);
    EXPECT_EQ(axial->axisMatrix.c, -2);
    EXPECT_EQ(axial->axisMatrix.d, 0);
    EXPECT_EQ(axial->axisMatrix.e, 0);
    EXPECT_EQ(axial->axisMatrix.f, 0);
    // No BBox: all zero.
    EXPECT_EQ(axial->GetBBox().x2, 0);
    EXPECT_FALSE(axial->hasBBox);

    auto slanted = doc.Get<ShadingAxial>("Up");
    ASSERT_TRUE(slanted);
    EXPECT_EQ(slanted->domain, (std::array<float, 2>{1, 2}));
    // The same rule on a slanted axis: the point at distance 1 maps to the end of the 3-4-5 line.
    // The comparison has a tolerance because the values are no longer exact.
    const Math::Point end = slanted->axisMatrix.Transform({1, 0});
    EXPECT_NEAR(end.x, 3, 1e-5);
    EXPECT_NEAR(end.y, 4, 1e-5);

    auto radial = doc.Get<ShadingRadial>("Rad");
    ASSERT_TRUE(radial);
    EXPECT_EQ(radial->coords, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(radial->extendStart);
    EXPECT_TRUE(radial->extendEnd);

    auto plain = doc.Get<ShadingAxial>("Plain");
    ASSERT_TRUE(plain);
    // Without an Extend entry neither end is extended.
    EXPECT_FALSE(plain->extendStart);
    EXPECT_FALSE(plain->extendEnd);
}

TEST(Shadings, MissingRequiredEntriesFailWithTheShadingError)
{
    // Each object lacks something its type requires: a function, the coordinates, the sixth number
    // of Coords, the function of a radial shading, BitsPerCoordinate, and VerticesPerRow.
    ShadingDocument doc("shading-required",
        "<</Shading<</NoFn 10 0 R/NoCoords 11 0 R/ShortCoords 12 0 R/NoRadialFn 13 0 R/NoBits 14 0 R"
        "/NoRows 15 0 R>>>>",
        {{10, "<</ShadingType 1>>"}, {11, std::string("<</ShadingType 2/Function ") + kLinear + ">>"},
            {12, std::string("<</ShadingType 3/Coords[0 0 1 1 1]/Function ") + kLinear + ">>"},
            {13, "<</ShadingType 3/Coords[0 0 1 1 1 2]>>"},
            {14, Stream("/ShadingType 4/BitsPerComponent 8/BitsPerFlag 8", "")},
            {15, Stream("/ShadingType 5/BitsPerCoordinate 8/BitsPerComponent 8", "")}});
    for (const char* name : {"NoFn", "NoCoords", "ShortCoords", "NoRadialFn", "NoBits", "NoRows"}) {
        try {
            doc.Get(name);
            // Reached only when loading did not throw. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << name << " loaded";
        } catch (const CObjects_Exception& e) {
            EXPECT_EQ(e.GetCode(), ECE_CannotLoadObject) << name;
            EXPECT_NE(std::string(e.what()).find("Error while loading shading"), std::string::npos) << name;
        }
    }
}

// A function whose stream cannot be decoded is left out with a diagnostic,
// as one whose object is missing: a shading that needs it is not drawn
// (fails to load, as when it has none), a mesh that may do without it keeps
// its colours, and a shading pattern over a shading that fails paints
// nothing.
TEST(Shadings, UnreadableFunctionsAreLeftOut)
{
    // Each shading has a broken stream of its own: a stream is decoded once.
    const std::string broken = Stream("/FunctionType 4/Domain[0 1]/Range[0 1]/Filter/FlateDecode", "not deflate");
    // Object 99 does not exist, which gives the missing case beside the broken ones. The mesh data
    // is 12 zero bytes, three vertices of 4 bytes each: flag, x, y and one component.
    ShadingDocument doc("shading-unreadable-function",
        "<</Shading<</Broken 10 0 R/Missing 11 0 R/BrokenFunctionBased 12 0 R/Mesh 13 0 R>>"
        "/Pattern<</Painted 14 0 R>>>>",
        {{10, "<</ShadingType 2/Coords[0 0 1 0]/Function 20 0 R>>"},
            {11, "<</ShadingType 3/Coords[0 0 1 1 1 2]/Function 99 0 R>>"}, {12, "<</ShadingType 1/Function 21 0 R>>"},
            {13,
                Stream("/ShadingType 4/ColorSpace/DeviceGray/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
                       "/Decode[0 1 0 1 0 1]/Function 22 0 R",
                    std::string(12, '\0'))},
            {14, "<</PatternType 2/Shading 15 0 R>>"}, {15, "<</ShadingType 2/Coords[0 0 1 0]/Function 24 0 R>>"},
            {20, broken}, {21, broken}, {22, broken}, {23, broken}, {24, broken}});
    for (const char* name : {"Broken", "Missing", "BrokenFunctionBased"}) {
        try {
            doc.Get(name);
            ADD_FAILURE() << name << " loaded";
        } catch (const CObjects_Exception& e) {
            EXPECT_EQ(e.GetCode(), ECE_CannotLoadObject) << name;
        }
    }
    auto mesh = doc.Get<ShadingMesh>("Mesh");
    ASSERT_TRUE(mesh);
    // The mesh loads because its vertices can carry colours themselves; the function is simply
    // null.
    EXPECT_EQ(mesh->function, nullptr);
    // A shading pattern over such a shading is one without a shading.
    auto pattern = doc.GetPattern<PatternShading>("Painted");
    ASSERT_TRUE(pattern);
    // The failure of the inner shading does not leave the pattern loader as an exception. The
    // pattern exists with a null shading, so code that uses one has to check for that.
    EXPECT_EQ(pattern->shading, nullptr);
    EXPECT_TRUE(doc.HasDiagnostic("a shading pattern's shading cannot be read"));
    // Created directly, without a shading around it: the result is null and no exception is
    // thrown. Object 23 is kept for this call, as its stream has not been decoded before.
    EXPECT_EQ(Function::Create(doc.doc.Object(23), &doc.doc.file()), nullptr);
    EXPECT_TRUE(doc.HasDiagnostic("a function's stream cannot be read"));
}

TEST(Shadings, StrictNumberReadersRefuseTheOtherKind)
{
    PDFObjectInt integer(7);
    PDFObjectReal real(2.5f);
    // The objects are direct, so no file is needed to resolve references and the second argument
    // can be null.
    EXPECT_EQ(PDFObjectLoad::GetPDFObjectInt(&integer, nullptr), 7);
    EXPECT_FLOAT_EQ(PDFObjectLoad::GetPDFObjectReal(&real, nullptr), 2.5f);
    // There is no conversion either way: a real is refused where an integer is wanted, an integer
    // where a real is wanted, and a null object raises the same exception.
    EXPECT_THROW(PDFObjectLoad::GetPDFObjectInt(&real, nullptr), CObjects_Exception);
    EXPECT_THROW(PDFObjectLoad::GetPDFObjectReal(&integer, nullptr), CObjects_Exception);
    EXPECT_THROW(PDFObjectLoad::GetPDFObjectInt(nullptr, nullptr), CObjects_Exception);
}

// ------------------------------------------------------------ saving

TEST(Shadings, DirectShadingsAndPatternsSaveAsTheObjectsTheyWereReadFrom)
{
    // The same text serves as a direct entry, as object 10 and inside a direct pattern, so the
    // results differ only by how the shading is stored.
    const std::string axial =
        std::string("<</ShadingType 2/Coords[0 0 1 0]/Function ") + kLinear + "/Extend[true true]>>";
    ShadingDocument doc("shading-direct-save",
        "<</Shading<</Direct " + axial + "/Indirect 10 0 R>>/Pattern<</P<</PatternType 2/Shading " + axial
            + "/Matrix[1 0 0 1 5 5]>>/Q 11 0 R>>>>",
        {{10, axial}, {11, "<</PatternType 2/Shading 10 0 R>>"}});
    Repository& repository = doc.doc.repository();

    auto direct = doc.Get("Direct");
    ASSERT_TRUE(direct);
    std::unique_ptr<PDFObject> saved = direct->Save(repository);
    ASSERT_TRUE(saved) << "a direct shading saved as nothing";
    // Compared with the entry in the page's own copy of the resources, which is the dictionary the
    // shading was loaded from.
    auto* source = GetDictionaryObject(doc.page->GetResources()->Get("Shading"), &doc.doc.file())->Get("Direct");
    EXPECT_TRUE(saved->IsEqual(source));

    auto indirect = doc.Get("Indirect");
    ASSERT_TRUE(indirect);
    // The reference, even after the fields changed.
    std::static_pointer_cast<ShadingAxial>(indirect)->coords[2] = 9;
    std::unique_ptr<PDFObject> reference = indirect->Save(repository);
    ASSERT_TRUE(PDFObjectCast<PDFObjectReference>(reference.get()));
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(reference.get())->GetNumber(), 10u);

    auto pattern = doc.GetPattern<PatternShading>("P");
    ASSERT_TRUE(pattern);
    EXPECT_FLOAT_EQ(pattern->matrix.e, 5);
    std::unique_ptr<PDFObject> savedPattern = pattern->Save(repository);
    ASSERT_TRUE(savedPattern) << "a direct pattern saved as nothing";
    // The nested shading is part of the comparison, so the pattern has to save its whole
    // dictionary, including the Shading entry and the matrix.
    auto* patternSource = GetDictionaryObject(doc.page->GetResources()->Get("Pattern"), &doc.doc.file())->Get("P");
    EXPECT_TRUE(savedPattern->IsEqual(patternSource));

    // A direct shading changed in memory writes its fields over the rest.
    auto changed = std::static_pointer_cast<ShadingAxial>(direct);
    changed->coords = {1, 2, 3, 4};
    changed->extendEnd = false;
    // Without this call Save would give back the dictionary as it was read, and the new
    // coordinates would be missing from it.
    changed->SetChanged();
    std::unique_ptr<PDFObject> rewritten = changed->Save(repository);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(rewritten.get());
    ASSERT_TRUE(dictionary);
    auto* coords = PDFObjectCast<PDFObjectArray>(dictionary->Get("Coords"));
    ASSERT_TRUE(coords);
    // The new values replace the old Coords, and extendEnd shows up as the second entry of Extend.
    // ShadingType was not touched and must still be there.
    EXPECT_EQ(coords->GetNumbers(nullptr), (std::vector<float>{1, 2, 3, 4}));
    auto* extend = PDFObjectCast<PDFObjectArray>(dictionary->Get("Extend"));
    ASSERT_TRUE(extend);
    EXPECT_FALSE(PDFObjectCast<PDFObjectBool>(extend->Get(1))->GetValue());
    EXPECT_TRUE(PDFObjectCast<PDFObjectInt>(dictionary->Get("ShadingType")));

    // Two shading patterns naming one shading object share it.
    auto second = doc.GetPattern<PatternShading>("Q");
    ASSERT_TRUE(second);
    // Pointer equality, not equal content: the pattern reaches object 10 through its reference and
    // gets the instance already loaded by name. A change to that shading is therefore seen by
    // both.
    EXPECT_EQ(second->shading, indirect);
    EXPECT_EQ(second->GetPatternType(), 2);
}

// ------------------------------------------------------------ triangle meshes

// A free-form mesh stream: 8-bit flags, coordinates and one component,
// Decode mapping 0..255 onto 0..255.
std::string FreeForm(const std::vector<std::array<int, 4>>& vertices, const std::string& extra = "")
{
    // Every vertex fills 4 whole bytes, flag, x, y and component, so no padding is needed between
    // them. The component decodes onto 0..1, so a byte of 255 reads as 1.
    BitWriter bits;
    for (const auto& v : vertices)
        bits.Put(v[0], 8).Put(v[1], 8).Put(v[2], 8).Put(v[3], 8);
    return Stream("/ShadingType 4/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
                  "/Decode[0 255 0 255 0 1]"
            + extra,
        bits.Bytes());
}

TEST(MeshShadings, FreeFormFlagsBuildOneStrip)
{
    ShadingDocument doc("mesh-free-form", "<</Shading<</One 10 0 R/Two 11 0 R/Flags 12 0 R/BadFlag 13 0 R>>>>",
        {{10, FreeForm({{0, 1, 1, 0}, {0, 2, 2, 0}, {0, 3, 3, 255}})},
            {11, FreeForm({{0, 1, 1, 0}, {0, 2, 2, 0}, {0, 3, 3, 0}, {0, 4, 4, 0}, {0, 5, 5, 0}, {0, 6, 6, 0}})},
            // a b c, then flag 1 d (b c d), then flag 2 e (b d e).
            {12, FreeForm({{0, 1, 1, 0}, {0, 2, 2, 0}, {0, 3, 3, 0}, {1, 4, 4, 0}, {2, 5, 5, 0}})},
            // Each byte flagged 7 is skipped; the triangle after them reads.
            {13, FreeForm({{7, 7, 7, 7}, {0, 1, 1, 0}, {0, 2, 2, 0}, {0, 3, 3, 0}})}});

    auto one = doc.Get<ShadingFreeGouraud>("One");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->vertices.size(), 3u);
    // The third vertex was written with 255, and 255 / 255 * (1 - 0) + 0 = 1.
    EXPECT_FLOAT_EQ(one->vertices[2].components[0], 1);
    EXPECT_EQ(one->componentCount, 1);

    auto two = doc.Get<ShadingFreeGouraud>("Two");
    ASSERT_TRUE(two);
    // a b c c d d e f
    const float expected[] = {1, 2, 3, 3, 4, 4, 5, 6};
    // Two separate triangles share one strip by repeating the last vertex of the first and the
    // first vertex of the second. The triples b c c, c c d, c d d and d d e between them have no
    // area, so six vertices become eight.
    ASSERT_EQ(two->vertices.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        ExpectVertex(two->vertices[i], expected[i], expected[i], "vertex " + std::to_string(i));

    // Every three consecutive vertices are a triangle; those with a repeated
    // vertex have no area. The others are the mesh's triangles in order.
    auto flags = doc.Get<ShadingFreeGouraud>("Flags");
    ASSERT_TRUE(flags);
    std::vector<std::array<float, 3>> triangles;
    const auto& v = flags->vertices;
    for (size_t i = 0; i + 2 < v.size(); ++i) {
        // Comparing x alone is enough here, since each vertex was written with y equal to x and
        // with a different x.
        if (v[i].x == v[i + 1].x || v[i + 1].x == v[i + 2].x || v[i].x == v[i + 2].x)
            continue;
        triangles.push_back({v[i].x, v[i + 1].x, v[i + 2].x});
    }
    EXPECT_EQ(triangles, (std::vector<std::array<float, 3>>{{1, 2, 3}, {2, 3, 4}, {2, 4, 5}}));

    auto bad = doc.Get<ShadingFreeGouraud>("BadFlag");
    ASSERT_TRUE(bad);
    // The four bytes of 7 leave nothing behind, and reading picks up at the right byte: the first
    // vertex kept is (1, 1).
    ASSERT_EQ(bad->vertices.size(), 3u);
    ExpectVertex(bad->vertices[0], 1, 1, "after the bad flag");
}

TEST(MeshShadings, LatticeRowsZigzagIntoTheStrip)
{
    BitWriter bits;
    // Two rows of three vertices a b c and d e f, 8-bit coordinates, one
    // 4-bit component; rows start on a byte boundary.
    for (int i = 1; i <= 6; ++i) {
        // Vertex i lies at (i, i) with component i. A vertex takes 20 bits and so shares bytes
        // with its neighbour; a row takes 60 bits and is padded to 64, which is what Align after
        // the third vertex does.
        bits.Put(i, 8).Put(i, 8).Put(i, 4);
        if (i == 3)
            bits.Align();
    }
    ShadingDocument doc("mesh-lattice", "<</Shading<</L 10 0 R>>>>",
        {{10,
            Stream("/ShadingType 5/VerticesPerRow 3/BitsPerCoordinate 8/BitsPerComponent 4"
                   "/Decode[0 255 0 255 0 15]",
                bits.Bytes())}});
    auto lattice = doc.Get<ShadingLatticeGouraud>("L");
    ASSERT_TRUE(lattice);
    EXPECT_EQ(lattice->verticesPerRow, 3);
    // a a d b e c f f
    const float expected[] = {1, 1, 4, 2, 5, 3, 6, 6};
    // The strip alternates between the rows, so its triples a d b, d b e, b e c and e c f are the
    // four triangles of the two cells. The doubled first and last vertices add triples without
    // area, so that another row could follow without painting a join.
    ASSERT_EQ(lattice->vertices.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        ExpectVertex(lattice->vertices[i], expected[i], expected[i], "vertex " + std::to_string(i));
        EXPECT_FLOAT_EQ(lattice->vertices[i].components[0], expected[i]);
    }
}

TEST(MeshShadings, DecodingMapsTheFullRangeOntoDecode)
{
    BitWriter full;
    // Flag, x, y and component, 11 whole bytes. The first vertex has the largest x and the
    // smallest y and component; the two after it have x in the middle and the others at their
    // largest.
    full.Put(0, 8).Put(0xFFFFFFFFu, 32).Put(0, 32).Put(0, 16);
    for (int i = 0; i < 2; ++i)
        full.Align().Put(0, 8).Put(0x80000000u, 32).Put(0xFFFFFFFFu, 32).Put(0xFFFF, 16);
    ShadingDocument doc("mesh-decode", "<</Shading<</Wide 10 0 R/Fn 11 0 R>>>>",
        {{10,
             Stream("/ShadingType 4/ColorSpace/DeviceGray/BitsPerCoordinate 32/BitsPerComponent 16/BitsPerFlag 8"
                    "/Decode[-100 100 10 20 0.25 0.75]",
                 full.Bytes())},
            {11,
                Stream(std::string("/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 32/BitsPerComponent 16"
                                   "/BitsPerFlag 8/Decode[-100 100 10 20 2 4]/Function ")
                        + "<</FunctionType 2/Domain[2 4]/C0[0 0 0]/C1[1 1 1]/N 1>>",
                    full.Bytes())}});
    auto wide = doc.Get<ShadingFreeGouraud>("Wide");
    ASSERT_TRUE(wide);
    // The largest value of a 32-bit field is 2^32 - 1, which a 32-bit signed shift could not
    // produce.
    EXPECT_FLOAT_EQ(wide->coordinateMax, 4294967295.0f);
    ASSERT_EQ(wide->vertices.size(), 3u);
    // The largest raw x gives the upper end of its Decode pair, 100, and the raw y of 0 gives the
    // lower end, 10.
    ExpectVertex(wide->vertices[0], 100, 10, "top of the range");
    EXPECT_FLOAT_EQ(wide->vertices[0].components[0], 0.25f);
    // 0x80000000 is half the range plus a trace, so x comes out next to 0 and is compared with a
    // tolerance.
    EXPECT_NEAR(wide->vertices[1].x, 0, 1e-4);
    EXPECT_FLOAT_EQ(wide->vertices[1].y, 20);
    EXPECT_FLOAT_EQ(wide->vertices[1].components[0], 0.75f);

    // With a function each vertex holds t alone, on decode[4] and decode[5],
    // whatever the colour space's component count.
    auto parametric = doc.Get<ShadingFreeGouraud>("Fn");
    ASSERT_TRUE(parametric);
    // DeviceRGB has three components, yet with a function each vertex stores one value. Raw 0 and
    // 0xFFFF decode to 2 and 4, the ends of the function's domain. Reading three fields would
    // shift all the vertices after the first.
    EXPECT_EQ(parametric->componentCount, 1);
    ASSERT_EQ(parametric->vertices.size(), 3u);
    EXPECT_EQ(parametric->vertices[0].components, std::vector<float>{2});
    EXPECT_EQ(parametric->vertices[1].components, std::vector<float>{4});
}

// ------------------------------------------------------------ patch meshes

// Coons patch data, 8-bit coordinates mapping 0..255 onto 0..255 * scale,
// one 8-bit component.
std::string Patches(int type, const std::string& data, float scale = 1)
{
    // With a scale of 1/3 the coordinates decode onto 0..85, so a byte of 3 becomes 3 * 85 / 255 =
    // 1. The colour component keeps 0..255 and reads as the byte written.
    return Stream("/ShadingType " + std::to_string(type)
            + "/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 " + std::to_string(255 * scale) + " 0 "
            + std::to_string(255 * scale) + " 0 255]",
        data);
}

TEST(MeshShadings, CoonsPatchGetsInteriorPointsAtTheThirds)
{
    // The unit square (scaled by 3 so that the points are integers): the
    // boundary in stream order 0 1 2 3 7 11 15 14 13 12 8 4, point 4i + j at
    // (j, i).
    BitWriter bits;
    // Flag 0 starts a patch that shares nothing, so all 12 boundary points and 4 colours follow, 1
    // + 24 + 4 = 29 bytes.
    bits.Put(0, 8);
    const int boundary[12] = {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4};
    for (int k : boundary)
        bits.Put(k % 4, 8).Put(k / 4, 8);
    for (int colour = 0; colour < 4; ++colour)
        bits.Put(colour * 10, 8);
    // Flag 1 continues along the edge 3 7 11 15: 8 more points and 2 colours.
    bits.Align().Put(1, 8);
    for (int k = 0; k < 8; ++k)
        bits.Put(5, 8).Put(k, 8);
    bits.Put(40, 8).Put(50, 8);
    // A tensor patch reading its inner points 5 6 10 9.
    BitWriter tensor;
    tensor.Put(0, 8);
    for (int k : boundary)
        tensor.Put(k % 4, 8).Put(k / 4, 8);
    // The stream goes round the inner points, 5 6 10 9, and not in index order. Adding 100 and 200
    // to the index makes each point recognisable, so a swap of 9 and 10 would show.
    for (int k : {5, 6, 10, 9})
        tensor.Put(100 + k, 8).Put(200 + k, 8);
    for (int colour = 0; colour < 4; ++colour)
        tensor.Put(colour, 8);

    ShadingDocument doc("mesh-patches", "<</Shading<</Coons 10 0 R/Tensor 11 0 R>>>>",
        {{10, Patches(6, bits.Bytes(), 1.0f / 3)}, {11, Patches(7, tensor.Bytes())}});
    auto coons = doc.Get<ShadingCoonsPatch>("Coons");
    ASSERT_TRUE(coons);
    ASSERT_EQ(coons->patches.size(), 2u);
    const ShadingPatch::Patch& first = *coons->patches[0];
    const float third = 1.0f / 3;
    // In index order here. A Coons stream has no inner points, so these four are computed from the
    // boundary; on an evenly spaced square they fall on the grid, point 6 = 4 * 1 + 2 at (2/3,
    // 1/3).
    const int inner[4] = {5, 6, 9, 10};
    const float expected[4][2] = {{third, third}, {2 * third, third}, {third, 2 * third}, {2 * third, 2 * third}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(first.x[inner[i]], expected[i][0], 1e-5) << "point " << inner[i];
        EXPECT_NEAR(first.y[inner[i]], expected[i][1], 1e-5) << "point " << inner[i];
    }
    const ShadingPatch::Patch& second = *coons->patches[1];
    const int shared[4] = {3, 7, 11, 15};
    for (int k = 0; k < 4; ++k) {
        // Points 0 to 3 of the second patch are not in the stream but copied from the edge 3 7 11
        // 15 of the first, in that direction.
        EXPECT_FLOAT_EQ(second.x[k], first.x[shared[k]]);
        EXPECT_FLOAT_EQ(second.y[k], first.y[shared[k]]);
    }
    // The two corner colours go with the shared edge: colours 1 and 2 of the first patch become 0
    // and 1 of the second, and the stream gives just the last two.
    EXPECT_EQ(second.colors[0], first.colors[1]);
    EXPECT_EQ(second.colors[1], first.colors[2]);
    EXPECT_EQ(second.colors[2], std::vector<float>{40});
    EXPECT_EQ(second.colors[3], std::vector<float>{50});

    auto tensorPatch = doc.Get<ShadingTensorPatch>("Tensor");
    ASSERT_TRUE(tensorPatch);
    ASSERT_EQ(tensorPatch->patches.size(), 1u);
    for (int k : {5, 6, 10, 9}) {
        EXPECT_FLOAT_EQ(tensorPatch->patches[0]->x[k], 100 + k);
        EXPECT_FLOAT_EQ(tensorPatch->patches[0]->y[k], 200 + k);
    }
}

// ------------------------------------------------------------ damaged meshes

TEST(MeshShadings, ShortOrInconsistentStreamsEndTheMeshWithoutReadingPastIt)
{
    // Two whole triangles and a third cut short in its last vertex.
    BitWriter cut;
    // Eight whole vertices of flag 0: three for each of two triangles and two for a third, whose
    // last vertex then stops after its x.
    for (int i = 0; i < 8; ++i)
        cut.Put(0, 8).Put(i, 8).Put(i, 8).Put(0, 8);
    cut.Put(0, 8).Put(9, 8);
    // One lattice row and half of the second.
    BitWriter rows;
    for (int i = 0; i < 5; ++i)
        rows.Put(i, 8).Put(i, 8).Put(0, 8);
    // Nine bytes cannot hold a single patch.
    const std::string tiny(9, '\0');
    const std::string lattice = "/ShadingType 5/BitsPerCoordinate 8/BitsPerComponent 8/Decode[0 1 0 1 0 1]";
    // The later entries each break one rule: a coordinate size of 0, a component size of 33, a
    // Decode of 6 numbers where DeviceRGB needs 4 + 2 * 3 = 10, a row far longer than the data, a
    // row of one vertex, which makes no cell, and a patch mesh without a stream.
    ShadingDocument doc("mesh-damaged",
        "<</Shading<</Cut 10 0 R/HalfRow 11 0 R/Tiny 12 0 R/ZeroBits 13 0 R/WideBits 14 0 R/ShortDecode 15 0 R"
        "/HugeRow 16 0 R/OneColumn 17 0 R/NotStream 18 0 R/BigPromise 19 0 R>>>>",
        {{10,
             Stream("/ShadingType 4/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 255 0 255 0 1]",
                 cut.Bytes())},
            {11, Stream(lattice + "/VerticesPerRow 3", rows.Bytes())}, {12, Patches(6, tiny)},
            {13,
                Stream("/ShadingType 4/BitsPerCoordinate 0/BitsPerComponent 8/BitsPerFlag 8/Decode[0 1 0 1 0 1]",
                    "abc")},
            {14,
                Stream("/ShadingType 6/BitsPerCoordinate 8/BitsPerComponent 33/BitsPerFlag 8/Decode[0 1 0 1 0 1]",
                    "abc")},
            {15,
                Stream("/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
                       "/Decode[0 1 0 1 0 1]",
                    "abcdefgh")},
            {16, Stream(lattice + "/VerticesPerRow 2000000000", "abcdefgh")},
            {17, Stream(lattice + "/VerticesPerRow 1", "abcdefgh")},
            {18, "<</ShadingType 6/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8>>"},
            // Every unit of 32-bit fields needs far more than the 3 bytes there.
            {19,
                Stream("/ShadingType 7/BitsPerCoordinate 32/BitsPerComponent 32/BitsPerFlag 32"
                       "/Decode[0 1 0 1 0 1]",
                    "abc")}});
    auto cutMesh = doc.Get<ShadingFreeGouraud>("Cut");
    ASSERT_TRUE(cutMesh);
    // Two triangles (a b c c d d e f); the third, cut short, is left out.
    EXPECT_EQ(cutMesh->vertices.size(), 8u);

    auto halfRow = doc.Get<ShadingLatticeGouraud>("HalfRow");
    ASSERT_TRUE(halfRow);
    EXPECT_TRUE(halfRow->vertices.empty());
    // The first row was read and waits for a second one to be joined with. As that never
    // completes, no vertex reaches the strip.
    EXPECT_EQ(halfRow->previousRow.size(), 3u);

    auto tinyMesh = doc.Get<ShadingCoonsPatch>("Tiny");
    ASSERT_TRUE(tinyMesh);
    EXPECT_TRUE(tinyMesh->patches.empty());

    // These still load as shading objects, with no vertices or patches, so a page that uses them
    // can go on. Types 4 and 5 are checked through the first cast, 6 and 7 through the second.
    for (const char* name : {"ZeroBits", "WideBits", "ShortDecode", "HugeRow", "OneColumn", "BigPromise"}) {
        auto mesh = doc.Get(name);
        ASSERT_TRUE(mesh) << name;
        if (auto* triangles = dynamic_cast<ShadingGouraud*>(mesh.get())) {
            EXPECT_TRUE(triangles->vertices.empty()) << name;
        }
        if (auto* patches = dynamic_cast<ShadingPatch*>(mesh.get())) {
            EXPECT_TRUE(patches->patches.empty()) << name;
        }
    }
    EXPECT_TRUE(doc.HasDiagnostic("bit sizes"));
    EXPECT_TRUE(doc.HasDiagnostic("Decode too short"));
    EXPECT_TRUE(doc.HasDiagnostic("VerticesPerRow"));

    // A patch mesh that is not a stream is no shading at all.
    EXPECT_FALSE(doc.Get("NotStream"));
}

TEST(MeshShadings, MeshesStopAtTheirBound)
{
    // One flag-1 vertex per byte group after a first triangle: 4 bytes each,
    // enough of them to pass the bound on the strip.
    const size_t extra = Limits::kMaxMeshVertices + 10;
    BitWriter bits;
    for (int i = 0; i < 3; ++i)
        bits.Put(0, 8).Put(i, 8).Put(i, 8).Put(0, 8);
    std::string data = bits.Bytes();
    const char step[4] = {1, 7, 7, 0};
    data.reserve(data.size() + extra * 4);
    // The count of 4 is needed because the step ends in a zero byte and is not a terminated
    // string.
    for (size_t i = 0; i < extra; ++i)
        data.append(step, 4);
    ShadingDocument doc("mesh-bound", "<</Shading<</Big 10 0 R>>>>",
        {{10,
            Stream("/ShadingType 4/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 1 0 1 0 1]", data)}});
    auto big = doc.Get<ShadingFreeGouraud>("Big");
    ASSERT_TRUE(big);
    // The strip is filled up to the bound exactly and what was read before it is kept; the mesh is
    // not thrown away.
    EXPECT_EQ(big->vertices.size(), Limits::kMaxMeshVertices);
    EXPECT_TRUE(doc.HasDiagnostic("bound"));
}

// ------------------------------------------------------------ patterns

TEST(Patterns, TilingPatternReadsItsEntriesAndItsOwnResources)
{
    fonttest::UseBuildResources();
    // Both names exist on the page, as objects 20 and 21, and in the pattern, as 22 and 23, so the
    // object number found tells which dictionary was searched.
    const std::string cell = "/F1 12 Tf (x) Tj /X1 Do";
    ShadingDocument doc("pattern-tiling",
        "<</Font<</F1 20 0 R>>/XObject<</X1 21 0 R>>/Pattern<</T 10 0 R/Bare 11 0 R/Self 12 0 R>>>>",
        {{10,
             Stream("/PatternType 1/PaintType 2/TilingType 3/BBox[10 10 0 0]/XStep 10/YStep 12.5"
                    "/Resources<</Font<</F1 22 0 R>>/XObject<</X1 23 0 R>>>>",
                 cell)},
            {11, Stream("/PatternType 1/PaintType 1/Matrix[2 0 0 2 1 1]", "")},
            // A pattern that paints with itself.
            {12,
                Stream("/PatternType 1/PaintType 1/Resources<</Pattern<</Self 12 0 R>>>>",
                    "/Pattern cs /Self scn 0 0 5 5 re f")},
            {20, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
            {21, Stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]", "")},
            {22, "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"},
            {23, Stream("/Type/XObject/Subtype/Form/BBox[0 0 2 2]", "")}});
    auto tiling = doc.GetPattern<PatternTiling>("T");
    ASSERT_TRUE(tiling);
    EXPECT_EQ(tiling->GetPatternType(), 1);
    EXPECT_EQ(tiling->paintType, 2);
    EXPECT_EQ(tiling->tilingType, 3);
    EXPECT_FLOAT_EQ(tiling->xStep, 10.0f);
    EXPECT_FLOAT_EQ(tiling->yStep, 12.5f);
    EXPECT_TRUE(tiling->matrix.IsIdentity());
    // The BBox is written with its corners reversed and comes out normalised, from 0 to 10.
    EXPECT_FLOAT_EQ(tiling->bbox.x1, 0);
    EXPECT_FLOAT_EQ(tiling->bbox.y2, 10);
    ASSERT_TRUE(tiling->resources);
    ASSERT_TRUE(tiling->content);
    // The names of the cell are the pattern's, not the page's.
    auto font = tiling->resources->GetResource("F1", ResourceKind::Font);
    ASSERT_TRUE(font && font->GetReference());
    EXPECT_EQ(font->GetReference()->GetNumber(), 22u);
    auto form = tiling->resources->GetResource("X1", ResourceKind::XObject);
    ASSERT_TRUE(form && form->GetReference());
    EXPECT_EQ(form->GetReference()->GetNumber(), 23u);

    auto bare = doc.GetPattern<PatternTiling>("Bare");
    ASSERT_TRUE(bare);
    EXPECT_FLOAT_EQ(bare->matrix.a, 2);
    ASSERT_TRUE(bare->resources);
    // A pattern without a Resources entry gets an empty set of its own and does not fall back to
    // the page, where F1 would be found.
    EXPECT_FALSE(bare->resources->GetResource("F1", ResourceKind::Font));

    // Loading the self-painting pattern ends in the repository's guard.
    auto self = doc.GetPattern<PatternTiling>("Self");
    // The pattern refers to itself while its cell is being read. It still has to load, with its
    // content there.
    ASSERT_TRUE(self);
    ASSERT_TRUE(self->content);

    // Patterns save as the references they came from.
    std::unique_ptr<PDFObject> saved = tiling->Save(doc.doc.repository());
    ASSERT_TRUE(PDFObjectCast<PDFObjectReference>(saved.get()));
    EXPECT_EQ(PDFObjectCast<PDFObjectReference>(saved.get())->GetNumber(), 10u);
}

} // namespace

namespace {

// The font and XObject object numbers the elements of a sequence use.
void CollectUses(const PageElementList& elements, std::set<uint32_t>& fonts, std::set<uint32_t>& images)
{
    for (const auto& element : elements) {
        if (auto* sequence = dynamic_cast<PageElementSequence*>(element.get()))
            CollectUses(sequence->GetChildren(), fonts, images);
        else if (auto* text = dynamic_cast<TextObject*>(element.get()))
            CollectUses(text->GetChildren(), fonts, images);
        else if (auto* phrase = dynamic_cast<CPhrase*>(element.get())) {
            const auto& font = phrase->GetTextState().font.font;
            if (font && font->GetReference())
                fonts.insert(font->GetReference()->GetNumber());
        } else if (auto* image = dynamic_cast<RasterImage*>(element.get())) {
            if (image->GetXObject() && image->GetXObject()->GetReference())
                images.insert(image->GetXObject()->GetReference()->GetNumber());
        }
    }
}

TEST(Patterns, TheCellsElementsUseThePatternsOwnResources)
{
    fonttest::UseBuildResources();
    // Used unchanged for objects 21 and 23, so nothing but the object number can tell the page's
    // image from the pattern's.
    const std::string image = Stream("/Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
                                     "/ColorSpace/DeviceGray",
        "x");
    // Page and pattern name different objects F1 and X1.
    ShadingDocument doc("pattern-cell-resources",
        "<</Font<</F1 20 0 R>>/XObject<</X1 21 0 R>>/Pattern<</T 10 0 R/Self 11 0 R>>>>",
        {{10,
             Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10"
                    "/Resources<</Font<</F1 22 0 R>>/XObject<</X1 23 0 R>>>>",
                 "BT /F1 12 Tf (x) Tj ET /X1 Do")},
            {11,
                Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 5 5]/XStep 5/YStep 5"
                       "/Resources<</Pattern<</Self 11 0 R>>>>",
                    "/Pattern cs /Self scn 0 0 5 5 re f")},
            {20, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}, {21, image},
            {22, "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"}, {23, image}});
    auto tiling = doc.GetPattern<PatternTiling>("T");
    ASSERT_TRUE(tiling && tiling->content);
    std::set<uint32_t> fonts;
    std::set<uint32_t> images;
    CollectUses(tiling->content->GetChildren(), fonts, images);
    // Exactly one number in each set: 20 or 21 appearing here would mean that the cell had looked
    // a name up in the page's resources.
    EXPECT_EQ(fonts, std::set<uint32_t>{22});
    EXPECT_EQ(images, std::set<uint32_t>{23});

    // The pattern that fills with itself loads once: inside its own cell
    // the name finds nothing, instead of loading it again without end.
    auto self = doc.GetPattern<PatternTiling>("Self");
    ASSERT_TRUE(self && self->content);
    // The cell's one element is the filled rectangle; the colour operators become part of its
    // graphics state.
    ASSERT_EQ(self->content->GetChildren().size(), 1u);
    auto* fill = dynamic_cast<GraphicsObject*>(self->content->GetChildren()[0].get());
    ASSERT_TRUE(fill && fill->GetGraphicsState().fillColor);
    // The fill colour is there, since scn was read, but it holds no pattern, because the name was
    // not resolved inside the pattern's own cell.
    EXPECT_FALSE(fill->GetGraphicsState().fillColor->GetPattern());
}

} // namespace
