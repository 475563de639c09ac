// The content entries of PDEReadHFT and PDEWriteHFT through the tables:
// the element tree of a page, paths, clips, graphics states, colours, text
// items and forms, with the faults the entries guard against.
#include "DocgraphTestSupport.h"

#include <ZURA/PDEContentHFT.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace docgraphtest;

// Writes small one-page PDF files as text, opens them through the document table, and checks what
// the content entries of the read and write tables answer. The fixture's Open stores the document
// and page 0 and returns the page's read-only content. Handles fetched after that pass through
// Keep, so that TearDown can release them before the page and the document. Helpers such as
// Segments, PaintOp and Describe turn an element into a plain value that a test can compare. A
// test that gives a kept handle back early must also take it out of handles_, or it would be
// released twice.
HFTTable R()
{
    // The table is looked up on the first call and reused after that. The first call comes from
    // inside a test, after SetUp has run InitLibrary.
    static HFTTable table = Table(ZURA::kPDEReadServiceName);
    return table;
}

// The write table, fetched once on first use in the same way as the read table. Handles it makes
// are still given back through the read table's release entry.
HFTTable W()
{
    static HFTTable table = Table(ZURA::kPDEWriteServiceName);
    return table;
}

// Takes a void pointer so that handles of different types, from either table, can go through the
// same call.
void Release(void* handle)
{
    HFT_PDE_READ(R(), HFTHandleRelease)(handle);
}

// A one-page file: the content stream and the page's Resources entries;
// `extra` objects follow as 5 0 obj, 6 0 obj ...
void WritePage(const std::filesystem::path& path, const std::string& content, const std::string& resources = "",
    const std::vector<std::string>& extra = {})
{
    // The position in this list fixes the object number: index i is written as object i + 1. The
    // catalog is 1, the page tree 2, the page 3 and its content stream 4, and the references
    // inside the strings rely on that order.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources + " >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    // Extra objects must follow the fixed four, so that the first one becomes object 5, the number
    // that tests use in their Resources strings.
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string file = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the "N 0 obj" header.
        // The file header is 9 bytes long, which puts object 1 at offset 9.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Taken before the table is appended, because startxref must give the byte where the word xref
    // begins.
    const size_t xref = file.size();
    // The table has one entry more than there are objects, for the free entry 0. With the four
    // fixed objects alone the header reads "0 5".
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // A cross-reference entry is exactly 20 bytes: ten digits, a space, five digits, a space,
        // the letter n, a space and a newline. The space before the newline is needed to reach
        // that length.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps newlines as single bytes; a translation to two bytes would shift the
    // recorded offsets. The temporary stream is closed at the end of the statement, so the file is
    // complete before a caller opens it.
    std::ofstream(path, std::ios::binary) << file;
}

// Holds one document, one page and the handles a test collects. Tests that open several documents
// keep them in local variables and leave doc_ and page_ null.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override { InitLibrary(); }
    // Gives things back from the inside out: collected handles, then the page, then the document.
    // The null checks let a test finish here even if it never opened a file or stopped early.
    void TearDown() override
    {
        for (void* handle : handles_) {
            Release(handle);
        }
        if (page_ != nullptr) {
            Release(page_);
        }
        if (doc_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc_);
        }
    }

    // Opens a one-page file of that content and takes the page's content
    // for reading.
    PDEContent Open(const std::string& content, const std::string& resources = "",
        const std::vector<std::string>& extra = {})
    {
        // The folder carries the running test's name, so tests do not write over each other's
        // input file.
        const auto path = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "in.pdf";
        WritePage(path, content, resources, extra);
        // EXPECT is used because this method returns a value, and the fatal ASSERT macros only
        // work in functions that return void. After a failure the calls below still run.
        EXPECT_EQ(OpenFile(path, &doc_), PD_OK);
        EXPECT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page_), PD_OK);
        PDEContent read = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page_, &read), PD_OK);
        return Keep(read);
    }
    // Registers a handle for release in TearDown and returns it, so it can wrap the call that
    // produced the handle. Null is passed through without being stored. One Keep stands for one
    // release, so a handle kept twice is also released twice.
    template <class Handle>
    Handle Keep(Handle handle)
    {
        if (handle != nullptr) {
            handles_.push_back(handle);
        }
        return handle;
    }
    // Fetches a child element as a kept handle. Each call asks the table anew, so two calls with
    // the same index give two handles, which TearDown releases separately. A failed call is
    // reported and yields null.
    PDEElement Elem(PDEContent content, int32_t index)
    {
        PDEElement element = nullptr;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, index, &element), PD_OK);
        return Keep(element);
    }
    // The result starts at -1, so a failed call does not hand an uninitialised value to the
    // comparison in the test.
    int32_t TypeOf(PDEElement element)
    {
        int32_t type = -1;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetType)(element, &type), PD_OK);
        return type;
    }
    // Returns -1 when the call fails, which makes a loop of the form i < Count(content) run zero
    // times.
    int32_t Count(PDEContent content)
    {
        int32_t count = -1;
        EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetNumElems)(content, &count), PD_OK);
        return count;
    }

    PDDoc doc_ = nullptr;
    PDPage page_ = nullptr;
    // Stored as void pointers because contents, elements, clips, colours and other handle types
    // are mixed here.
    std::vector<void*> handles_;
};

// Records what PDEPathEnum hands over, one token per call.
struct PathLog {
    // The segments seen so far, each ended by a semicolon, such as "m 0 0;l 10 0;h;". The tests
    // compare the whole string, so order and number of calls count as well as coordinates.
    std::string text;
    // The data pointer is the one given to PDEPathEnum, and it must point to a PathLog.
    static PathLog& Of(void* data) { return *static_cast<PathLog*>(data); }
    // Appends the operator and then perPoint numbers from each pointer. A curve passes three
    // pointers of two floats, giving "c 1 2 3 4 5 6;", while a rectangle passes one pointer to
    // four floats. Coordinates are rounded to whole numbers, so fixtures need integer coordinates
    // to be told apart.
    void Add(const char* op, std::initializer_list<const float*> points, int perPoint = 2)
    {
        text += op;
        for (const float* p : points) {
            for (int i = 0; i < perPoint; ++i) {
                text += ' ' + std::to_string(static_cast<int>(std::lround(p[i])));
            }
        }
        text += ';';
    }
    static void ZURA_STDCALL Move(void* d, const float* p) { Of(d).Add("m", {p}); }
    static void ZURA_STDCALL Line(void* d, const float* p) { Of(d).Add("l", {p}); }
    static void ZURA_STDCALL Curve(void* d, const float* a, const float* b, const float* c)
    {
        Of(d).Add("c", {a, b, c});
    }
    // Receives the second control point and the end point, the two operands of the v operator. The
    // first control point is the current point and is not passed.
    static void ZURA_STDCALL CurveV(void* d, const float* b, const float* c) { Of(d).Add("v", {b, c}); }
    // Receives the first control point and the end point, as the y operator writes them; the
    // second control point coincides with the end.
    static void ZURA_STDCALL CurveY(void* d, const float* a, const float* c) { Of(d).Add("y", {a, c}); }
    // The four floats are two opposite corners, not a corner and a size. The operands "10 20 30 40
    // re" arrive as 10 20 40 60.
    static void ZURA_STDCALL Rect(void* d, const float* r) { Of(d).Add("re", {r}, 4); }
    static void ZURA_STDCALL Close(void* d) { Of(d).text += "h;"; }
};

// Runs PDEPathEnum with a fresh log and returns what was recorded. By default all seven callbacks
// are set; a test can pass its own table with null entries to see that only the given ones are
// called.
std::string Segments(PDEElement path,
    PDEPathCallbacks callbacks = {&PathLog::Move, &PathLog::Line, &PathLog::Curve, &PathLog::CurveV, &PathLog::CurveY,
        &PathLog::Rect, &PathLog::Close})
{
    PathLog log;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPathEnum)(path, &callbacks, &log), PD_OK);
    return log.text;
}

// Starts from 0xFF, which is none of the paint codes these tests expect, so a call that succeeds
// without writing the code shows up.
uint8_t PaintOp(PDEElement path)
{
    uint8_t op = 0xFF;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPathGetPaintOp)(path, &op), PD_OK);
    return op;
}

TEST_F(ContentTest, APageHandleLoadsItsContentWhenTheContentIsFirstTaken)
{
    // A page handle alone does not read the content; taking the content
    // loads it, and the handle then reads as loaded.
    const auto path = ScratchFolder("LoadOnFirstContent") / "in.pdf";
    // The steps of Open are repeated here by hand because Open takes the content at once, and this
    // test needs the state of the page before that.
    WritePage(path, "0 0 10 10 re f");
    ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page_), PD_OK);
    // Starts at 1 so that the 0 expected below must come from the call.
    PDBool loaded = 1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageIsLoaded)(page_, &loaded), PD_OK);
    EXPECT_EQ(loaded, 0);
    PDEContent read = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page_, &read), PD_OK);
    Keep(read);
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageIsLoaded)(page_, &loaded), PD_OK);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Count(read), 1);
}

// A page's content goes with the last handle on the page when nothing else
// holds it, so that drawing a document page after page keeps one page's
// elements; whatever still holds the page, an element of it or changes to
// it keeps it loaded, and the first page stays as the cache purge keeps it.
TEST_F(ContentTest, TheLastPageHandleReleasesTheContentNothingElseHolds)
{
    // Three pages, each with the same content.
    const auto path = ScratchFolder("ReleaseWithLastHandle") / "in.pdf";
    {
        // Gives two elements, a filled rectangle and a stroked line. The line at index 1 is the
        // one read back later to see that the page still has its content.
        const std::string content = "0 0 10 10 re f 20 20 m 30 30 l S";
        std::string file = "%PDF-1.7\n";
        std::vector<size_t> offsets;
        // Appends one object and records its offset. The object number is the size of the offset
        // list after the push, so the order of the calls below decides the numbering.
        const auto add = [&](const std::string& object) {
            offsets.push_back(file.size());
            file += std::to_string(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
        };
        add("<< /Type /Catalog /Pages 2 0 R >>");
        // The pages are numbered 4 to 6 because the shared content stream is added before them as
        // object 3.
        add("<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>");
        add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        for (int i = 0; i < 3; ++i) {
            add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>");
        }
        const size_t xref = file.size();
        // Seven entries: the free entry 0 and the six objects added above.
        file += "xref\n0 7\n0000000000 65535 f \n";
        for (size_t offset : offsets) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            file += line;
        }
        file += "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        std::ofstream(path, std::ios::binary) << file;
    }
    // What remains in hand, or has happened to the page, when the first page handle is given back.
    enum class Holder { Nothing, AnotherPageHandle, AnElement, WrittenContent };
    const struct {
        const char* name;
        int32_t page;
        Holder holder;
        PDBool loadedAfter;
    } cases[] = {
        {"nothing else holds it", 1, Holder::Nothing, 0},
        {"the first page", 0, Holder::Nothing, 1},
        {"another handle on the page", 2, Holder::AnotherPageHandle, 1},
        {"a handle on one of its elements", 1, Holder::AnElement, 1},
        {"its content was taken for writing", 2, Holder::WrittenContent, 1},
    };
    // Each case opens the file again, so the loaded state left by one case cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDDoc doc = nullptr;
        ASSERT_EQ(OpenFile(path, &doc), PD_OK);
        PDPage page = nullptr;
        ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, c.page, &page), PD_OK);
        PDPage other = nullptr;
        // Taken before the content and held until after the check, so releasing the first handle
        // does not release the last one on this page.
        if (c.holder == Holder::AnotherPageHandle) {
            ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, c.page, &other), PD_OK);
        }
        PDEContent content = nullptr;
        // Nothing is edited here. Taking the content for writing is already enough for the page to
        // be expected to stay loaded.
        if (c.holder == Holder::WrittenContent) {
            ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page, &content), PD_OK);
        } else {
            ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page, &content), PD_OK);
        }
        EXPECT_EQ(Count(content), 2);
        PDEElement element = nullptr;
        if (c.holder == Holder::AnElement) {
            ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, 1, &element), PD_OK);
        }
        // The content goes first and the page second, which leaves only what the case itself
        // holds. In the case with no holder, this page release is the one expected to unload the
        // content.
        Release(content);
        Release(page);

        // The loaded state is asked through a new handle, since the old one is gone. Getting a
        // page handle does not load the content, so the answer shows what the releases left
        // behind.
        PDPage again = nullptr;
        ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, c.page, &again), PD_OK);
        // Starts at 2, which is neither answer, so an unwritten result cannot pass as loaded or
        // unloaded.
        PDBool loaded = 2;
        ASSERT_EQ(HFT_PDE_READ(R(), PDPageIsLoaded)(again, &loaded), PD_OK);
        EXPECT_EQ(loaded, c.loadedAfter);
        // Released or not, the page reads as it did.
        PDEContent read = nullptr;
        ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(again, &read), PD_OK);
        EXPECT_EQ(Count(read), 2);
        PDEElement path = nullptr;
        ASSERT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(read, 1, &path), PD_OK);
        EXPECT_EQ(Segments(path), "m 20 20;l 30 30;");
        if (element != nullptr) {
            // The element held is the page's own, not a copy of it.
            EXPECT_EQ(Segments(element), Segments(path));
            EXPECT_TRUE(HFT_PDE_READ(R(), HFTHandleEqual)(element, path));
            Release(element);
        }
        Release(path);
        Release(read);
        Release(again);
        if (other != nullptr) {
            Release(other);
        }
        // The handles of this loop are released by hand and not through Keep, because each case
        // closes its own document here, long before TearDown runs.
        HFT_DOCGRAPH(Docgraph(), PDDocClose)(doc);
    }
}

TEST_F(ContentTest, ElementKindsMarkedContentAndIndices)
{
    // Three elements at the top level: the tagged group, the marked point and the shading. The
    // line between BDC and EMC belongs to the group and is not counted here, and q, cm and Q only
    // change state.
    PDEContent content = Open("/P <</MCID 0>> BDC 0 0 m 10 10 l S EMC /Tag MP "
                              "q 0.5 0 0 0.5 10 20 cm /Sh sh Q",
        "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /BBox [0 0 1 1] "
        "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> >>");
    ASSERT_EQ(Count(content), 3);
    EXPECT_EQ(TypeOf(Elem(content, 0)), PDE_ELEMENT_MARKED_CONTENT);
    EXPECT_EQ(TypeOf(Elem(content, 1)), PDE_ELEMENT_MARKED_POINT);
    EXPECT_EQ(TypeOf(Elem(content, 2)), PDE_ELEMENT_SHADING);

    PDEElement out = nullptr;
    // Both the index equal to the count and a negative index are refused, and the out pointer
    // stays null.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, 3, &out), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEContentGetElem)(content, -1, &out), PD_OUT_OF_RANGE);
    EXPECT_EQ(out, nullptr);

    PDEContent group = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetContent)(Elem(content, 0), &group), PD_OK);
    Keep(group);
    ASSERT_EQ(Count(group), 1);
    EXPECT_EQ(TypeOf(Elem(group, 0)), PDE_ELEMENT_PATH);
    // The group handle from above is already kept, so reusing the variable loses nothing. A marked
    // point has no children and is refused by kind.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetContent)(Elem(content, 1), &group), PD_WRONG_KIND);

    // Two handles of one element are equal by HFTHandleEqual, not by address.
    PDEElement again = Elem(content, 2);
    EXPECT_NE(again, Elem(content, 2));
    EXPECT_EQ(HFT_PDE_READ(R(), HFTHandleEqual)(again, Elem(content, 2)), 1);

    // The shading element's quad: the shading's BBox through its matrix.
    PDEQuad quad{};
    // The box from 0 to 1 scaled by 0.5 and moved by (10, 20) covers x 10 to 10.5 and y 20 to
    // 20.5. Point 0 is the upper left corner and point 3 the lower right one.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetQuad)(again, &quad), PD_OK);
    EXPECT_FLOAT_EQ(quad.points[0].x, 10);
    EXPECT_FLOAT_EQ(quad.points[0].y, 20.5f);
    EXPECT_FLOAT_EQ(quad.points[3].x, 10.5f);
    EXPECT_FLOAT_EQ(quad.points[3].y, 20);
    PDBool hit = 9;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEElementHitTest)(again, PDEPoint{10.5f, 20.5f}, &hit), PD_OK);
    EXPECT_EQ(hit, 1) << "a point on the edge hits";
    // This point lies 0.1 to the right of the edge at 10.5 and misses.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEElementHitTest)(again, PDEPoint{10.6f, 20.5f}, &hit), PD_OK);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetQuad)(Elem(content, 1), &quad), PD_WRONG_KIND);
}

TEST_F(ContentTest, PaintOperationsAndTheExtraClose)
{
    struct Case {
        const char* op;
        uint8_t code;
        bool extraClose;
    };
    // Codes 1, 2 and 4 are stroke, fill and even-odd fill; 3 and 5 add a stroke to the two fills.
    // The closing segment is expected for s, b and b*, which close the path by definition, and
    // also for the plain fills f and f*, but not for B and B*.
    const Case cases[] = {{"S", 1, false}, {"s", 1, true}, {"f", 2, true}, {"f*", 4, true}, {"B", 3, false},
        {"B*", 5, false}, {"b", 3, true}, {"b*", 5, true}};
    std::string stream;
    for (const Case& c : cases) {
        // Each case becomes one path of its own, so element i belongs to cases[i]. For f the path
        // reads "m 0 0;l 10 0;l 10 10;h;", for B the same without "h;".
        stream += std::string("0 0 m 10 0 l 10 10 l ") + c.op + "\n";
    }
    PDEContent content = Open(stream);
    // A fatal check, because the loop below indexes the case table by element number and must not
    // run past its end.
    ASSERT_EQ(Count(content), static_cast<int32_t>(std::size(cases)));
    for (int32_t i = 0; i < Count(content); ++i) {
        SCOPED_TRACE(cases[i].op);
        PDEElement path = Elem(content, i);
        EXPECT_EQ(PaintOp(path), cases[i].code);
        EXPECT_EQ(Segments(path), std::string("m 0 0;l 10 0;l 10 10;") + (cases[i].extraClose ? "h;" : ""));
    }
}

TEST_F(ContentTest, PathSegmentsOnlyTheGivenCallbacksAndWrongKinds)
{
    // The construction operators up to S form a single path, so rectangle, curves and close are
    // read from one element in the order written. The marked point at the end serves as the
    // element of another kind.
    PDEContent content = Open("10 20 30 40 re 0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y h S /X MP");
    PDEElement path = Elem(content, 0);
    EXPECT_EQ(Segments(path), "re 10 20 40 60;m 0 0;c 1 2 3 4 5 6;v 7 8 9 10;y 11 12 13 14;h;");
    // With only the v callback set, the other segments are skipped without an error, and the v
    // curve is not turned into a general curve.
    EXPECT_EQ(Segments(path, PDEPathCallbacks{nullptr, nullptr, nullptr, &PathLog::CurveV, nullptr, nullptr, nullptr}),
        "v 7 8 9 10;");

    PDEElement point = Elem(content, 1);
    uint8_t op = 0;
    PDEPathCallbacks none{};
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPathGetPaintOp)(point, &op), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPathEnum)(point, &none, nullptr), PD_WRONG_KIND);
    // A missing callback table is a bad argument, which differs from a table whose entries are
    // null.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEPathEnum)(path, nullptr, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEPathAddSegment)(point, 0, 0, 0, 0, 0, 0, 0), PD_WRONG_KIND);
}

TEST_F(ContentTest, BuiltPathsSetAndReadPaintOperations)
{
    // Creation returns the handle itself and no status, so null is the only sign of failure. The
    // path belongs to no page.
    PDEElement path = Keep(HFT_PDE_WRITE(W(), PDEPathCreate)());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(TypeOf(path), PDE_ELEMENT_PATH);
    // The rectangle goes in as corner, width and height, and comes out as two corners: 10 + 30
    // gives 40 and 20 + 40 gives 60.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEPathAddSegment)(path, PDE_SEGMENT_RECT, 10, 20, 30, 40, 0, 0), PD_OK);
    // An unknown segment type is refused without touching the path; the comparison that follows
    // still finds only the rectangle.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEPathAddSegment)(path, 7, 1, 1, 1, 1, 1, 1), PD_BAD_ARGUMENT);
    EXPECT_EQ(Segments(path), "re 10 20 40 60;");
    // Code in, code read back.
    const std::pair<int32_t, uint8_t> codes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 2}, {7, 3}};
    // Codes 0 to 5 come back unchanged, while 6 reads back as 2 and 7 as 3. A caller therefore
    // cannot expect every code it sets to be the one it gets.
    for (const auto& [in, out] : codes) {
        EXPECT_EQ(HFT_PDE_WRITE(W(), PDEPathSetPaintOp)(path, in), PD_OK);
        EXPECT_EQ(PaintOp(path), out) << "code " << in;
    }
}

// A clipping path keeps the stroke it paints; the clip's member reads as
// the clipping rule.
TEST_F(ContentTest, ClippingPathsKeepTheirPaintAndClipsReadTheirRule)
{
    // Three elements, not four: the first clipping path is also stroked and stays an element,
    // while the one ended by n paints nothing and lives on only as a member of the clip.
    PDEContent content = Open("0 0 100 100 re W* S 20 20 m 30 30 l S 0 0 50 50 re W n 40 40 m 45 45 l S");
    ASSERT_EQ(Count(content), 3);
    PDEElement clipping = Elem(content, 0);
    EXPECT_EQ(PaintOp(clipping), 1);

    PDEClip clip = nullptr;
    // An element without a clip answers PD_OK with null, so callers must test the handle and not
    // just the status.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEElementGetClip)(clipping, &clip), PD_OK);
    EXPECT_EQ(clip, nullptr) << "the clipping path is drawn under the clip of before";

    // The last line is drawn after both W* and W, so its clip has two members in the order they
    // were set. They read as even-odd fill and fill, although the paths themselves ended in S and
    // n.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetClip)(Elem(content, 2), &clip), PD_OK);
    Keep(clip);
    int32_t members = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEClipGetNumElems)(clip, &members), PD_OK);
    ASSERT_EQ(members, 2);
    PDEElement first = nullptr, second = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEClipGetElem)(clip, 0, &first), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEClipGetElem)(clip, 1, &second), PD_OK);
    Keep(first);
    Keep(second);
    EXPECT_EQ(PaintOp(first), PDE_PAINT_EOFILL);
    EXPECT_EQ(PaintOp(second), PDE_PAINT_FILL);
    SLRectF box{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEClipGetBBox)(clip, &box), PD_OK);
    // The expected box is that of the larger member, 100 by 100, and not the 50 by 50 area that
    // both members leave open. Top is greater than bottom because y grows upwards.
    EXPECT_FLOAT_EQ(box.left, 0);
    EXPECT_FLOAT_EQ(box.top, 100);
    EXPECT_FLOAT_EQ(box.right, 100);
    EXPECT_FLOAT_EQ(box.bottom, 0);
    PDEElement none = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEClipGetElem)(clip, 2, &none), PD_OUT_OF_RANGE);
}

TEST_F(ContentTest, ClipEditsAreSharedWithElementsAndClonesAreNot)
{
    PDEContent content = Open("0 0 50 50 re W n 1 1 m 2 2 l S 5 5 m 6 6 l S");
    PDEClip clip = Keep(HFT_PDE_WRITE(W(), PDEClipCreate)());
    ASSERT_NE(clip, nullptr);
    // Filled with ones first, so the zeros expected for an empty clip must have been written by
    // the call.
    SLRectF box{1, 1, 1, 1};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEClipGetBBox)(clip, &box), PD_OK);
    EXPECT_EQ(box.left + box.top + box.right + box.bottom, 0);

    PDEElement path = Elem(content, 0);
    // In an empty clip only position 0 is valid. An index past the end is refused here, unlike
    // PDEContentAddElem, which takes one as a request to append.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEClipAddElem)(clip, 1, path), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEClipAddElem)(clip, -1, path), PD_OUT_OF_RANGE);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEClipAddElem)(clip, 0, path), PD_OK);

    // The member is a copy: a later change to the path does not reach it.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEPathAddSegment)(path, PDE_SEGMENT_LINETO, 90, 90, 0, 0, 0, 0), PD_OK);
    PDEElement member = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEClipGetElem)(clip, 0, &member), PD_OK);
    Keep(member);
    EXPECT_EQ(Segments(member), "m 1 1;l 2 2;");

    // Set on an element, the clip is shared; a clone is not.
    PDEElement other = Elem(content, 1);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEElementSetClip)(other, clip), PD_OK);
    PDEClip clone = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEClipClone)(clip, &clone), PD_OK);
    Keep(clone);
    // The clone loses its only member, so a second removal is out of range. The clip set on the
    // element must still have its member, which is read back below.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEClipRemoveElem)(clone, 0), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEClipRemoveElem)(clone, 0), PD_OUT_OF_RANGE);
    PDEClip read = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetClip)(other, &read), PD_OK);
    Keep(read);
    // The handle read from the element is a new one, so identity is asked through HFTHandleEqual.
    // Equality here is what shows that the element shares the clip and did not copy it.
    EXPECT_EQ(HFT_PDE_READ(R(), HFTHandleEqual)(read, clip), 1);
    int32_t members = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEClipGetNumElems)(read, &members), PD_OK);
    EXPECT_EQ(members, 1);
}

TEST_F(ContentTest, GraphicsStateDefaultsCopiesAndDash)
{
    PDEGState state = Keep(HFT_PDE_WRITE(W(), PDEGStateCreate)());
    ASSERT_NE(state, nullptr);
    float f = 0;
    int32_t i = -1;
    // The status of these simple getters is not checked; a call that left the variable alone would
    // show up in the value compared next.
    HFT_PDE_READ(R(), PDEGStateGetLineWidth)(state, &f);
    EXPECT_EQ(f, 1.0f);
    HFT_PDE_READ(R(), PDEGStateGetMiterLimit)(state, &f);
    EXPECT_EQ(f, 10.0f);
    HFT_PDE_READ(R(), PDEGStateGetRenderingIntent)(state, &i);
    EXPECT_EQ(i, 1);
    HFT_PDE_READ(R(), PDEGStateGetSmoothness)(state, &f);
    EXPECT_FLOAT_EQ(f, 0.01f);
    PDEMatrix m{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEGStateGetSoftMaskMatrix)(state, &m), PD_OK);
    // Both diagonal entries are 1 in an identity matrix, so their sum is 2.
    EXPECT_EQ(m.a + m.d, 2.0f);

    // The record holds the phase, the dash values and the number of values in use.
    PDEDashRec dash{2.5f, {1, 2, 3}, 3};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetDashArray)(state, &dash), PD_OK);
    // A count of 12 and a negative count are refused, and the dash set before must survive both,
    // as the read below finds the three values again.
    PDEDashRec tooLong{0, {}, 12};
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetDashArray)(state, &tooLong), PD_BAD_ARGUMENT);
    PDEDashRec negative{0, {}, -1};
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetDashArray)(state, &negative), PD_BAD_ARGUMENT);
    PDEDashRec back{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEGStateGetDashArray)(state, &back), PD_OK);
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(back.phase, 2.5f);
    EXPECT_EQ(back.values[2], 3.0f);
    // A null record is allowed and takes the dash away, leaving count 0 and phase 0.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetDashArray)(state, nullptr), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEGStateGetDashArray)(state, &back), PD_OK);
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(back.phase, 0.0f);

    // A clone is a copy: changing it leaves the source.
    PDEGState clone = Keep(HFT_PDE_READ(R(), PDEGStateClone)(state));
    HFT_PDE_WRITE(W(), PDEGStateSetLineWidth)(clone, 7);
    HFT_PDE_READ(R(), PDEGStateGetLineWidth)(state, &f);
    EXPECT_EQ(f, 1.0f);
    // Cloning returns a handle and no status, so a null source is answered with null.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateClone)(nullptr), nullptr);

    PDEColor colour = nullptr;
    // A null colour can be set, and it reads back as null with PD_OK.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEGStateSetFillColor)(state, nullptr), PD_OK);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEGStateGetFillColor)(state, &colour), PD_OK);
    EXPECT_EQ(colour, nullptr);
}

TEST_F(ContentTest, ElementStateGetAndSetKeepMatrixAndClip)
{
    // The clipping path ends in n and leaves no element, so index 0 is the filled triangle-free
    // line drawn under the clip, with width 2, a red fill and a matrix that scales by 2 and moves
    // by 5.
    PDEContent content = Open("0 0 9 9 re W n 2 w 1 0 0 rg 2 0 0 2 5 5 cm 0 0 m 1 1 l f");
    PDEElement path = Elem(content, 0);
    PDEGState state = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetGState)(path, &state), PD_OK);
    Keep(state);
    float width = 0;
    HFT_PDE_READ(R(), PDEGStateGetLineWidth)(state, &width);
    EXPECT_EQ(width, 2.0f);
    PDEColor fill = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEGStateGetFillColor)(state, &fill), PD_OK);
    Keep(fill);
    uint32_t packed = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorGetPackedRGB)(fill, 1, &packed), PD_OK);
    EXPECT_EQ(packed, 0xFFFF0000u);

    // Changes the state in hand and then sets it on the element. Only the graphics state may be
    // replaced: the matrix entries 2 and 5 and the clip are checked to be those from the content
    // stream.
    HFT_PDE_WRITE(W(), PDEGStateSetLineWidth)(state, 5);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEElementSetGState)(path, state), PD_OK);
    PDEMatrix m{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetMatrix)(path, &m), PD_OK);
    EXPECT_EQ(m.a, 2.0f);
    EXPECT_EQ(m.e, 5.0f);
    PDEClip clip = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetClip)(path, &clip), PD_OK);
    EXPECT_NE(clip, nullptr) << "the element keeps its clip";
    Keep(clip);
    PDEGState after = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetGState)(path, &after), PD_OK);
    Keep(after);
    HFT_PDE_READ(R(), PDEGStateGetLineWidth)(after, &width);
    EXPECT_EQ(width, 5.0f);

    // A null matrix resets the element to the identity, so a reads 1 and e reads 0.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEElementSetMatrix)(path, nullptr), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetMatrix)(path, &m), PD_OK);
    EXPECT_EQ(m.a, 1.0f);
    EXPECT_EQ(m.e, 0.0f);
}

TEST_F(ContentTest, ColoursSpacesAndTheirChecks)
{
    PDEColor colour = nullptr;
    // Equal bytes make a gray colour, the top byte is ignored.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEColorCreateFromPackedRGB)(0x55808080u, &colour), PD_OK);
    Keep(colour);
    int32_t n = 0;
    HFT_PDE_READ(R(), PDEColorGetNumComponents)(colour, &n);
    EXPECT_EQ(n, 1);
    float value = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorGetComponent)(colour, 0, &value), PD_OK);
    // The byte 0x80 is 128, which becomes 128 / 255 as a component.
    EXPECT_FLOAT_EQ(value, 128.0f / 255);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorGetComponent)(colour, 1, &value), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorGetComponent)(colour, -1, &value), PD_OUT_OF_RANGE);

    // The last byte differs by one, which is enough to make an RGB colour with three components
    // instead of gray.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEColorCreateFromPackedRGB)(0x808081u, &colour), PD_OK);
    Keep(colour);
    HFT_PDE_READ(R(), PDEColorGetNumComponents)(colour, &n);
    EXPECT_EQ(n, 3);

    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEColorCreateRGB)(1, 0, 0.5f, &colour), PD_OK);
    Keep(colour);
    uint32_t packed = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorGetPackedRGB)(colour, 1, &packed), PD_OK);
    // The blue component 0.5 gives 127.5, and the expected byte 0x7F is 127, so the conversion
    // cuts off the fraction. Rounding up would give 0x80.
    EXPECT_EQ(packed, 0xFFFF007Fu);
    PDEColor half = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEColorCreateGray)(0.5f, &half), PD_OK);
    Keep(half);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorGetPackedRGB)(half, 1, &packed), PD_OK);
    EXPECT_EQ(packed, 0xFF7F7F7Fu) << "gray g is (g, g, g)";
    // Starts as a non-null dummy so that the null expected for a colour without a pattern must be
    // written by the call. The dummy is never used as a handle.
    PDEPattern pattern = reinterpret_cast<PDEPattern>(1);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorGetPattern)(colour, &pattern), PD_OK);
    EXPECT_EQ(pattern, nullptr);

    PDEColorSpace cmyk = nullptr;
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEColorSpaceCreateDevice)(7, &cmyk), PD_NOT_SUPPORTED);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEColorSpaceCreateDevice)(2, &cmyk), PD_OK);
    Keep(cmyk);
    const float five[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    // Three values are too few for the four components and are refused. Five are accepted, and the
    // colour still has four components.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEColorCreate)(cmyk, five, 3, nullptr, &colour), PD_OUT_OF_RANGE);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEColorCreate)(cmyk, five, 5, nullptr, &colour), PD_OK);
    Keep(colour);
    HFT_PDE_READ(R(), PDEColorGetNumComponents)(colour, &n);
    EXPECT_EQ(n, 4);

    // Component ranges: the index is checked.
    float range[2] = {-1, -1};
    // Index 3 is the last of the four components, so 4 and -1 are the nearest invalid ones on
    // either side.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorSpaceGetComponentRange)(cmyk, 3, range), PD_OK);
    EXPECT_EQ(range[1], 1.0f);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorSpaceGetComponentRange)(cmyk, 4, range), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorSpaceGetComponentRange)(cmyk, -1, range), PD_OUT_OF_RANGE);

    PDEColorSpace gray = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorSpaceGetDeviceGray)(nullptr, &gray), PD_BAD_ARGUMENT);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorSpaceGetDeviceGray)(cmyk, &gray), PD_OK);
    Keep(gray);
    int32_t family = -1;
    HFT_PDE_READ(R(), PDEColorSpaceGetFamily)(gray, &family);
    EXPECT_EQ(family, 0);
    const uint8_t samples[] = {0, 255};
    uint8_t rgb[6] = {};
    EXPECT_EQ(HFT_PDE_READ(R(), PDEColorSpaceSamplesToRGB)(gray, samples, 0, 1, rgb), PD_BAD_ARGUMENT);
    // Two samples in one row need six bytes of output. The bounds leave a tolerance of 2, so black
    // and white need not convert to exactly 0 and 255.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEColorSpaceSamplesToRGB)(gray, samples, 2, 1, rgb), PD_OK);
    EXPECT_LE(rgb[0], 2);
    EXPECT_GE(rgb[5], 253);
}

TEST_F(ContentTest, ContentEditsAndTheGroupThatWouldHoldItself)
{
    PDEContent content = Open("/A BMC /B BMC 0 0 m 1 1 l S EMC EMC");
    // The last kept handle is the read-only content from Open. It is released and dropped from the
    // list before the content is taken for writing, so that TearDown does not release it again.
    Release(handles_.back());
    handles_.pop_back();
    PDEContent write = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page_, &write), PD_OK);
    Keep(write);
    (void)content;
    // The nesting is outer group, inner group, line. Handles on both child lists are needed to try
    // the cycle at one level and at two.
    PDEElement outer = Elem(write, 0);
    PDEContent outerChildren = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetContent)(outer, &outerChildren), PD_OK);
    Keep(outerChildren);
    PDEElement inner = Elem(outerChildren, 0);
    PDEContent innerChildren = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetContent)(inner, &innerChildren), PD_OK);
    Keep(innerChildren);

    // A group never goes into its own children, nor deeper.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(outerChildren, 0, outer), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(innerChildren, 0, outer), PD_BAD_ARGUMENT);
    EXPECT_EQ(Count(outerChildren), 1);

    PDEElement path = Elem(innerChildren, 0);
    // A negative index is refused, 99 is past the end and appends, and 0 inserts at the front.
    // With the outer group already there, the page then has three elements, the path being both
    // first and last.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(write, -1, path), PD_BAD_ARGUMENT);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(write, 99, path), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(write, 0, path), PD_OK);
    EXPECT_EQ(Count(write), 3);
    EXPECT_EQ(TypeOf(Elem(write, 0)), PDE_ELEMENT_PATH);
    EXPECT_EQ(TypeOf(Elem(write, 2)), PDE_ELEMENT_PATH);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEContentRemoveElem)(write, 3), PD_OUT_OF_RANGE);
    // Removes one place of the path only; the other place on the page, the one inside the inner
    // group and the handle remain.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentRemoveElem)(write, 0), PD_OK);
    EXPECT_EQ(Count(write), 2);
    EXPECT_EQ(TypeOf(path), PDE_ELEMENT_PATH) << "a removed element lives on in its handles";
}

// Turns a string into its atom. The result stays -1 if the lookup does not write one.
int32_t AtomOf(const char* text)
{
    int32_t atom = -1;
    SLGetAtomFromString(text, &atom);
    return atom;
}

// Turns an atom back into text for comparison. The value -1 is not looked up at all, and it reads
// as "-", as does a failed lookup, so a wrong atom gives a readable mismatch.
std::string TextOf(int32_t atom)
{
    const char* text = nullptr;
    return atom != -1 && SLGetStringFromAtom(atom, &text) == 0 && text != nullptr ? text : "-";
}

TEST_F(ContentTest, MarkedContentTagsPropertiesAndMemberships)
{
    // Three empty groups that differ in their properties: a dictionary written in place, a name
    // looked up in the page's Properties resources, and none at all.
    PDEContent content = Open("/Span <</Kind /Note /Count 3>> BDC EMC /OC /layer BDC EMC /Plain BMC EMC",
        "/Properties << /layer 5 0 R >>", {"<< /Type /OCG /Name (Layer) >>"});
    ASSERT_EQ(Count(content), 3);
    PDEElement span = Elem(content, 0), layer = Elem(content, 1), plain = Elem(content, 2);

    int32_t tag = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetTag)(span, &tag), PD_OK);
    EXPECT_EQ(TextOf(tag), "Span");
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetTag)(layer, &tag), PD_OK);
    EXPECT_EQ(TextOf(tag), "OC");
    // A group begun with BMC has no property operand, and the tag getter answers it with an error
    // even though the stream names a tag.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetTag)(plain, &tag), PD_WRONG_KIND);

    // The holder is a plain object that the caller must free with PDEPropertiesDestroy. It is not
    // a counted handle, so it must not go through Keep or Release.
    PDEProperties* holder = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetPropertyValue)(span, &holder), PD_OK);
    ASSERT_NE(holder, nullptr);
    int32_t value = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetNameProperty)(holder, AtomOf("Kind"), &value), PD_OK);
    EXPECT_EQ(TextOf(value), "Note");
    // A key that is absent is no error and gives -1. A key that is present with a value other than
    // a name, such as the number under Count, is refused by kind.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetNameProperty)(holder, AtomOf("Missing"), &value), PD_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetNameProperty)(holder, AtomOf("Count"), &value), PD_WRONG_KIND);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEPropertiesDestroy)(holder), PD_OK);
    // Only properties written in place are handed out. For the group that names a resource, the
    // answer is PD_OK with null.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetPropertyValue)(layer, &holder), PD_OK);
    EXPECT_EQ(holder, nullptr);

    // The group named through /Properties carries the layer's membership.
    PDOCMD membership = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetOCMD)(layer, &membership), PD_OK);
    EXPECT_NE(membership, nullptr);
    Keep(membership);
    // A group without a membership answers PD_OK with null, so the handle has to be tested as well
    // as the status.
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetOCMD)(plain, &membership), PD_OK);
    EXPECT_EQ(membership, nullptr);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetOCMD)(span, &membership), PD_OK);
    EXPECT_EQ(membership, nullptr);
}

TEST_F(ContentTest, NewMarkedContentIsWrittenWithItsTagAndProperties)
{
    Open("0 0 m 1 1 l S");
    // The read-only content from Open is given back and removed from the list before the same page
    // is opened for writing.
    Release(handles_.back());
    handles_.pop_back();
    PDEContent write = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDPageGetContent)(page_, &write), PD_OK);
    Keep(write);

    PDEProperties* holder = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPropertiesCreate)(&holder), PD_OK);
    // The same key is set twice, and the second value replaces the first; the saved file is
    // expected to give "de".
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPropertiesSetName)(holder, AtomOf("Lang"), AtomOf("en")), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEPropertiesSetName)(holder, AtomOf("Lang"), AtomOf("de")), PD_OK);
    // Properties are required here: without a holder no group is created and null is returned.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEMarkedContentCreate)(AtomOf("Span"), nullptr), nullptr);
    PDEElement group = Keep(HFT_PDE_WRITE(W(), PDEMarkedContentCreate)(AtomOf("Draft"), holder));
    ASSERT_NE(group, nullptr);
    // The group holds a copy: the holder stays the caller's to free.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEPropertiesDestroy)(holder), PD_OK);
    // Replaces the tag given at creation, so the saved file must show "Span" and not "Draft".
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEMarkedContentSetTag)(group, AtomOf("Span")), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEMarkedContentSetTag)(Elem(write, 0), AtomOf("Span")), PD_WRONG_KIND);

    PDEContent children = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetContent)(group, &children), PD_OK);
    Keep(children);
    // Moves the line into the group: added to the group's children, removed from the page, and
    // then the group put in its place. The page ends with one element that contains one element.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(children, 0, Elem(write, 0)), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentRemoveElem)(write, 0), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEContentAddElem)(write, 0, group), PD_OK);
    // The unnamed slot beside the property entries does nothing.
    using NothingProc = int32_t ZURA_STDCALL();
    EXPECT_EQ(reinterpret_cast<NothingProc*>(W()[12])(), PD_OK);

    const auto out = ScratchFolder("NewMarkedContentOut") / "out.pdf";
    // The save parameters only point at these characters, so the string must live until the save
    // has returned.
    const std::u16string target = Wide(out.string());
    const _PDDocSaveParamsRec params{
        sizeof(_PDDocSaveParamsRec), 0, nullptr, target.c_str(), nullptr, nullptr, nullptr};
    Release(write);
    // Searched for by value, since other handles have been kept after this one. Left in the list,
    // it would be released a second time in TearDown.
    handles_.erase(std::find(handles_.begin(), handles_.end(), write));
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc_, &params), PD_OK);

    // Reads the saved file as a second document, so the checks see what was written and not the
    // elements still in memory.
    PDDoc again = nullptr;
    ASSERT_EQ(OpenFile(out, &again), PD_OK);
    PDPage page = nullptr;
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(again, 0, &page), PD_OK);
    PDEContent read = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page, &read), PD_OK);
    ASSERT_EQ(Count(read), 1);
    PDEElement written = Elem(read, 0);
    int32_t tag = -1, value = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetTag)(written, &tag), PD_OK);
    EXPECT_EQ(TextOf(tag), "Span");
    PDEProperties* properties = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetPropertyValue)(written, &properties), PD_OK);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetNameProperty)(properties, AtomOf("Lang"), &value), PD_OK);
    EXPECT_EQ(TextOf(value), "de");
    HFT_PDE_WRITE(W(), PDEPropertiesDestroy)(properties);
    PDEContent inner = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEMarkedContentGetContent)(written, &inner), PD_OK);
    EXPECT_EQ(Count(inner), 1);
    Release(inner);
    Release(read);
    Release(page);
    HFT_DOCGRAPH(Docgraph(), PDDocClose)(again);
}

TEST_F(ContentTest, NewFormsTheirBoxMatrixGroupAndCopies)
{
    Open("0 0 m 1 1 l S");
    PDEXObject form = nullptr;
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormCreate)(nullptr, &form), PD_BAD_ARGUMENT);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormCreate)(doc_, &form), PD_OK);
    Keep(form);

    // The box goes in as left, top, right, bottom and is kept unnormalised.
    const SLRectF box{0, 100, 200, 10};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormSetBBox)(form, &box), PD_OK);
    SLRectF back{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetBBox)(form, &back), PD_OK);
    EXPECT_EQ((std::vector<float>{back.left, back.top, back.right, back.bottom}),
        (std::vector<float>{0, 100, 200, 10}));
    const PDEMatrix matrix{2, 0, 0, 2, 5, 6};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormSetMatrix)(form, &matrix), PD_OK);
    PDEMatrix read{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetMatrix)(form, &read), PD_OK);
    EXPECT_EQ((std::vector<float>{read.a, read.d, read.e, read.f}), (std::vector<float>{2, 2, 5, 6}));

    // A group handle is a value: flags and colour space of its own.
    PDEXGroup group = Keep(HFT_PDE_WRITE(W(), PDEXGroupCreateFromColorSpace)(nullptr, 1));
    ASSERT_NE(group, nullptr);
    uint8_t flags = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEXGroupGetFlags)(group, &flags), PD_OK);
    EXPECT_EQ(flags, 1);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEXGroupSetFlags)(group, 3), PD_OK);
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormSetXGroup)(form, group), PD_OK);
    PDEXGroup formGroup = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetGroup)(form, &formGroup), PD_OK);
    ASSERT_NE(Keep(formGroup), nullptr);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEXGroupGetFlags)(formGroup, &flags), PD_OK);
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormSetXGroup)(form, nullptr), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormSetCompoundType)(form, "Layer"), PD_OK);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormSetOCMD)(form, nullptr), PD_OK);

    // A copy is a form of its own with the same box and matrix.
    PDEXObject copy = nullptr;
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormCopy)(form, &copy), PD_OK);
    Keep(copy);
    EXPECT_EQ(HFT_PDE_READ(R(), HFTHandleEqual)(copy, form), 0);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetBBox)(copy, &back), PD_OK);
    EXPECT_EQ(back.right, 200);
    EXPECT_EQ(back.bottom, 10);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetMatrix)(copy, &read), PD_OK);
    EXPECT_EQ(read.e, 5);
    const SLRectF other{0, 50, 50, 0};
    // Changes the box of the copy only. The original must still end at 200, while the copy now
    // ends at 50.
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEFormSetBBox)(copy, &other), PD_OK);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetBBox)(form, &back), PD_OK);
    EXPECT_EQ(back.right, 200) << "the copy does not share the original's box";

    // Form entries refuse other XObjects and missing arguments.
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormSetBBox)(form, nullptr), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormSetMatrix)(nullptr, &matrix), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_WRITE(W(), PDEFormInsertAsPage)(doc_, 0, doc_, nullptr), PD_BAD_ARGUMENT);
}

TEST_F(ContentTest, TextItemsCodesUnicodeAndChecks)
{
    // Gives two elements, the text and a line; the line is there to be refused by the text
    // getters. The text matrix moves to (20, 30), the rise is 2 and the font size 10.
    PDEContent content = Open("BT /F1 10 Tf 1 0 0 1 20 30 Tm 2 Ts (AB) Tj ET 1 0 0 1 5 5 cm 0 0 m 1 1 l S",
        "/Font << /F1 5 0 R >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    PDEElement text = Elem(content, 0);
    ASSERT_EQ(TypeOf(text), PDE_ELEMENT_TEXT);
    int32_t items = 0;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextGetNumItems)(text, &items), PD_OK);
    ASSERT_EQ(items, 1);
    PDETextItem item = nullptr;
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(text, 1, &item), PD_OUT_OF_RANGE);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextGetItem)(text, 0, &item), PD_OK);
    Keep(item);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextGetNumItems)(Elem(content, 1), &items), PD_WRONG_KIND);

    uint8_t codes[4] = {};
    uint32_t count = 0;
    // Asking with no buffer answers PD_BUFFER_TOO_SMALL but still reports the needed count, here 2
    // for the codes of A and B. A caller can size its buffer from that and call again.
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetText)(item, nullptr, 0, &count), PD_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetText)(item, codes, 2, &count), PD_OK);
    EXPECT_EQ(codes[1], 'B');
    int32_t unicode = 0;
    // The string has two characters, so index 2 is out of range. A valid index with room for zero
    // values is the other error, a buffer too small.
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharUnicode)(item, 2, &unicode, 1, &count), PD_OUT_OF_RANGE);
    EXPECT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharUnicode)(item, 1, &unicode, 0, &count), PD_BUFFER_TOO_SMALL);
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharUnicode)(item, 1, &unicode, 1, &count), PD_OK);
    EXPECT_EQ(unicode, 'B');
    int32_t all[2] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetUnicodes)(item, all, 2, &count), PD_OK);
    EXPECT_EQ(all[0], 'A');

    float advance[2] = {};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetCharAdvance)(item, 0, advance), PD_OK);
    // 667 thousandths of the font size 10 are 6.67.
    EXPECT_NEAR(advance[0], 6.67f, 0.01f) << "Helvetica A is 667 thousandths";
    PDEMatrix tm{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetMatrix)(item, &tm), PD_OK);
    EXPECT_EQ(tm.e, 20.0f);
    PDETextState state = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDETextItemGetTextState)(item, &state), PD_OK);
    Keep(state);
    float rise = 0, size = 0;
    HFT_PDE_READ(R(), PDETextStateGetRise)(state, &rise);
    HFT_PDE_READ(R(), PDETextStateGetFontSize)(state, &size);
    EXPECT_EQ(rise, 2.0f);
    EXPECT_EQ(size, 10.0f);

    // Set then get on a text element gives back the matrix set.
    const PDEMatrix ctm{2, 0, 0, 2, 7, 9};
    ASSERT_EQ(HFT_PDE_WRITE(W(), PDEElementSetMatrix)(text, &ctm), PD_OK);
    PDEMatrix back{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEElementGetMatrix)(text, &back), PD_OK);
    EXPECT_FLOAT_EQ(back.a, 2);
    EXPECT_FLOAT_EQ(back.e, 7);
    EXPECT_FLOAT_EQ(back.f, 9);
}

TEST_F(ContentTest, FormsThroughTheirXObject)
{
    PDEContent content = Open("q 2 0 0 2 10 10 cm /Fm Do Q", "/XObject << /Fm 5 0 R >>",
        {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 0 1 3 4] /Length 17 >>\nstream\n"
         "0 0 m 5 5 l S\n\n\nendstream"});
    PDEElement form = Elem(content, 0);
    // A form drawn by Do has the same element type as an image drawn by Do. Only the subtype of
    // its XObject tells them apart.
    ASSERT_EQ(TypeOf(form), PDE_ELEMENT_IMAGE);
    PDEXObject xobject = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetXObject)(form, &xobject), PD_OK);
    Keep(xobject);
    int32_t subtype = -1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEXObjectGetSubtype)(xobject, &subtype), PD_OK);
    EXPECT_EQ(subtype, PDE_XOBJECT_FORM);
    PDEMatrix m{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetMatrix)(xobject, &m), PD_OK);
    // This is the form's own Matrix entry, with offset 3, and not the page's cm, whose offset is
    // 10.
    EXPECT_EQ(m.e, 3.0f);
    SLRectF box{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetBBox)(xobject, &box), PD_OK);
    EXPECT_EQ(box.top, 10.0f);
    PDEContent inside = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFormGetContent)(xobject, &inside), PD_OK);
    Keep(inside);
    ASSERT_EQ(Count(inside), 1);
    // The elements inside keep the form's coordinates; neither the form's matrix nor the page's
    // scale of 2 is applied to them.
    EXPECT_EQ(Segments(Elem(inside, 0)), "m 0 0;l 5 5;");
}

// A Decode array longer than the colour space asks for never spills past
// the pairs the caller makes room for.
TEST_F(ContentTest, ImageAttributesAndDecodeWithinTheComponents)
{
    // The inline image has one gray component but four Decode pairs, and the image XObject has
    // three components but five pairs. Both are longer than needed on purpose.
    PDEContent content = Open("q 10 0 0 10 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /G /D [1 0 0 1 0 1 0 1] ID \x10\x20\nEI Q "
                              "q 20 0 0 20 0 0 cm /Im Do Q",
        "/XObject << /Im 5 0 R >>",
        {"<< /Type /XObject /Subtype /Image /Width 3 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
         "/Decode [1 0 1 0 1 0 1 0 1 0] /Length 18 >>\nstream\n0123456789abcdefgh\nendstream"});
    PDEElement inlineImage = Elem(content, 0);
    ASSERT_EQ(TypeOf(inlineImage), PDE_ELEMENT_INLINE_IMAGE);
    PDEImageAttrs attrs{};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEInlineImageGetAttrs)(inlineImage, &attrs), PD_OK);
    EXPECT_EQ(attrs.width, 2);
    EXPECT_EQ(attrs.height, 1);
    EXPECT_EQ(attrs.bitsPerComponent, 8);
    // Filled with 9 so that a value written beyond the first pair would be seen at index 2.
    float decode[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEInlineImageGetDecode)(inlineImage, decode), PD_OK);
    EXPECT_EQ(decode[0], 1.0f);
    EXPECT_EQ(decode[1], 0.0f);
    EXPECT_EQ(decode[2], 9.0f) << "one pair for one component";

    PDEXObject xobject = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetXObject)(Elem(content, 1), &xobject), PD_OK);
    Keep(xobject);
    // The first field must hold the size of the record, and a size that does not match is refused.
    // The entry for inline images above accepts a record whose fields are all zero.
    PDEImageAttrs wrongSize{16, 0, {}, 0, 0, 0};
    EXPECT_EQ(HFT_PDE_READ(R(), PDEImageGetAttrs)(xobject, &wrongSize), PD_BAD_ARGUMENT);
    PDEImageAttrs sized{sizeof(PDEImageAttrs), 0, {}, 0, 0, 0};
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetAttrs)(xobject, &sized), PD_OK);
    EXPECT_EQ(sized.width, 3);
    float pairs[12] = {};
    std::fill(std::begin(pairs), std::end(pairs), 9.0f);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetDecode)(xobject, pairs), PD_OK);
    // Index 5 is the end of the third pair, the last that may be written. Index 6 must keep its
    // filler although the file has more pairs.
    EXPECT_EQ(pairs[5], 0.0f);
    EXPECT_EQ(pairs[6], 9.0f) << "three pairs for three components";
    PDEColorSpace space = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEImageGetColorSpace)(xobject, &space), PD_OK);
    Keep(space);
    int32_t n = 0;
    HFT_PDE_READ(R(), PDEColorSpaceGetNumComponents)(space, &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(HFT_PDE_READ(R(), PDEInlineImageGetAttrs)(Elem(content, 1), &attrs), PD_WRONG_KIND);
}

// Axial and radial shadings read as their dictionaries say; a getter of
// one type refuses a shading of the other.
TEST_F(ContentTest, ShadingsReadAsTheirDictionaries)
{
    PDEContent content = Open("/A sh /R sh",
        "/Shading << /A << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [1 2 3 4] /Domain [0.25 0.75] "
        "/Extend [true false] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> "
        "/R << /ShadingType 3 /ColorSpace /DeviceGray /Coords [10 20 5 30 40 50] /Extend [false true] "
        "/BBox [0 0 100 50] /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> >>");
    ASSERT_EQ(Count(content), 2);
    PDEShading axial = nullptr, radial = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingElementGetShading)(Elem(content, 0), &axial), PD_OK);
    Keep(axial);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingElementGetShading)(Elem(content, 1), &radial), PD_OK);
    Keep(radial);
    int32_t type = 0;
    HFT_PDE_READ(R(), PDEShadingGetType)(axial, &type);
    EXPECT_EQ(type, 2);
    float pair[2] = {};
    // The four coordinates are the start point followed by the end point, so the end is (3, 4).
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetEndPoint)(axial, pair), PD_OK);
    EXPECT_EQ(pair[0], 3.0f);
    EXPECT_EQ(pair[1], 4.0f);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetDomain)(axial, pair), PD_OK);
    EXPECT_EQ(pair[0], 0.25f);
    EXPECT_EQ(pair[1], 0.75f);
    PDBool extend = 9;
    HFT_PDE_READ(R(), PDEAxialShadingGetExtendStart)(axial, &extend);
    EXPECT_EQ(extend, 1);
    HFT_PDE_READ(R(), PDEAxialShadingGetExtendEnd)(axial, &extend);
    EXPECT_EQ(extend, 0);
    PDEFunction function = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetFunction)(axial, &function), PD_OK);
    Keep(function);
    int32_t outputs = 0;
    HFT_PDE_READ(R(), PDEFunctionGetNumOutputs)(function, &outputs);
    // The number of outputs follows from the three values in C0 and C1, matching the three
    // components of the RGB colour space.
    EXPECT_EQ(outputs, 3);
    const float t = 0.5f;
    float rgb[3] = {};
    // With exponent 1 the function is a straight blend: halfway from (1, 0, 0) to (0, 0, 1) is
    // (0.5, 0, 0.5).
    ASSERT_EQ(HFT_PDE_READ(R(), PDEFunctionEval)(function, &t, rgb), PD_OK);
    EXPECT_FLOAT_EQ(rgb[0], 0.5f);
    EXPECT_FLOAT_EQ(rgb[2], 0.5f);
    SLRectF box{};
    // A shading without a BBox answers PD_NOT_FOUND and not an empty box.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEShadingGetBBox)(axial, &box), PD_NOT_FOUND);

    float radius = 0;
    // The six coordinates are start centre, start radius, end centre and end radius: (10, 20) with
    // 5 and (30, 40) with 50.
    ASSERT_EQ(HFT_PDE_READ(R(), PDERadialShadingGetEndRadius)(radial, &radius), PD_OK);
    EXPECT_EQ(radius, 50.0f);
    ASSERT_EQ(HFT_PDE_READ(R(), PDERadialShadingGetStartCenter)(radial, pair), PD_OK);
    EXPECT_EQ(pair[1], 20.0f);
    HFT_PDE_READ(R(), PDERadialShadingGetExtendEnd)(radial, &extend);
    EXPECT_EQ(extend, 1);
    ASSERT_EQ(HFT_PDE_READ(R(), PDEShadingGetBBox)(radial, &box), PD_OK);
    EXPECT_EQ(box.top, 50.0f);
    // A shading of the other type is a bad argument here, while a page element of the wrong type
    // gives PD_WRONG_KIND.
    EXPECT_EQ(HFT_PDE_READ(R(), PDEAxialShadingGetStartPoint)(radial, pair), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDERadialShadingGetEndRadius)(axial, &radius), PD_BAD_ARGUMENT);
}

} // namespace

namespace {

// The type and box of each element the walk hands over, and how many.
struct Walked {
    std::vector<std::string> elements;
    // How many elements to accept before ending the walk; zero means no limit.
    size_t stopAfter = 0;
};

// Turns an element into text made of its type and box, such as "type [left bottom right top]", so
// elements from a walk can be compared with those of the loaded page without holding handles. The
// statuses are not checked; a failed call leaves -1 or zeros in the text.
std::string Describe(PDEElement element)
{
    int32_t type = -1;
    HFT_PDE_READ(R(), PDEElementGetType)(element, &type);
    SLRectF box{};
    HFT_PDE_READ(R(), PDEElementGetBBox)(element, &box);
    char text[96];
    std::snprintf(text, sizeof text, "%d [%g %g %g %g]", type, box.left, box.bottom, box.right, box.top);
    return text;
}

// Describes the element during the call and keeps no handle on it. The count is compared after
// adding, so with stopAfter 3 the third element is recorded and the callback then returns zero.
PDBool ZURA_STDCALL Collect(PDEElement element, void* data)
{
    auto& walked = *static_cast<Walked*>(data);
    walked.elements.push_back(Describe(element));
    return walked.stopAfter == 0 || walked.elements.size() < walked.stopAfter;
}

} // namespace

// The walk hands over the elements the page's content holds, in order: read
// as it goes on a page not loaded (which it leaves unloaded), the loaded
// ones on a loaded page; the callback's zero ends it.
TEST_F(ContentTest, WalkedContentIsThePagesElements)
{
    const auto path = ScratchFolder("walked") / "in.pdf";
    WritePage(path,
        "0 0 1 rg 10 10 20 20 re f /P BMC 5 5 m 50 60 l S EMC BT /F1 12 Tf 10 50 Td (Hi) Tj ET "
        "q 0 0 100 100 re W n 1 0 0 rg 30 30 40 40 re f Q",
        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
    ASSERT_EQ(OpenFile(path, &doc_), PD_OK);
    ASSERT_EQ(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc_, 0, &page_), PD_OK);

    // This walk must come before the content is taken, because only then does it read the page
    // without loading it.
    Walked streamed;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageEnumReadOnlyContent)(page_, &Collect, &streamed), PD_OK);
    PDBool loaded = 1;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageIsLoaded)(page_, &loaded), PD_OK);
    EXPECT_EQ(loaded, 0);

    PDEContent read = nullptr;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageGetReadOnlyContent)(page_, &read), PD_OK);
    Keep(read);
    std::vector<std::string> expected;
    for (int32_t i = 0; i < Count(read); ++i) {
        expected.push_back(Describe(Elem(read, i)));
    }
    // The rectangle, the marked group, the text and the clipped rectangle. The line inside the
    // group is not handed over separately.
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(streamed.elements, expected);

    // The page is loaded by now, so the same call goes over the loaded elements and must give the
    // same list.
    Walked fromLoaded;
    ASSERT_EQ(HFT_PDE_READ(R(), PDPageEnumReadOnlyContent)(page_, &Collect, &fromLoaded), PD_OK);
    EXPECT_EQ(fromLoaded.elements, expected);

    // Both limits are below the four elements, so exactly that many recorded shows that the zero
    // ended the walk. Ending early still answers PD_OK.
    for (const size_t stop : {size_t(1), size_t(3)}) {
        Walked stopped;
        stopped.stopAfter = stop;
        ASSERT_EQ(HFT_PDE_READ(R(), PDPageEnumReadOnlyContent)(page_, &Collect, &stopped), PD_OK);
        EXPECT_EQ(stopped.elements.size(), stop);
    }
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageEnumReadOnlyContent)(nullptr, &Collect, &streamed), PD_BAD_ARGUMENT);
    EXPECT_EQ(HFT_PDE_READ(R(), PDPageEnumReadOnlyContent)(page_, nullptr, &streamed), PD_BAD_ARGUMENT);
}
