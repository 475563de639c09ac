/*
 * Checks how the library's errors are worded, what they carry and which handlers catch them.
 * MakeExceptionMessage builds the text, FunctionNameOf cuts a compiler's signature down to a
 * qualified name, and CORE_THROW is checked at a real raising site. For the class hierarchy,
 * Thrower makes a callable that throws one class and CaughtBy reports whether a given handler
 * takes it. Raiser and its test share g_raisedAt, which has a meaning only once Raise has run.
 */
#include "base/Core_Exception.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

using namespace Core;

TEST(CoreException, MessageNamesFileFunctionAndLine)
{
    const std::string text = MakeExceptionMessage(
        "C:\\src\\core\\PDF_Objects", "Core::PDFObjectInt::IsEqual", 145, "Object type isn't Int");
    // The short name after the last separator is what is shown, and the full path follows as the
    // link target. The text ends in a line break, which GetText relies on when it appends the
    // error code.
    EXPECT_EQ(text,
        "Message: Object type isn't Int\n"
        "In file: {hl}PDF_Objects{hl=file:\\\\C:\\src\\core\\PDF_Objects}\n"
        "In function: Core::PDFObjectInt::IsEqual\n"
        "In line: 145\n");
}

TEST(CoreException, MessageSplitsPathOnEitherSeparator)
{
    struct Case {
        const char* path;
        const char* shown;
    };
    // The last separator of either kind decides, so a path that mixes both still gives its file
    // name. Without a separator the whole path is shown, and one that ends in a separator shows an
    // empty name.
    const Case cases[] = {
        {"/home/build/ZURA/src/oldcore/core/Tokens.cpp", "Tokens.cpp"},
        {"C:\\src/core\\mixed/Output_Buffer.cpp", "Output_Buffer.cpp"},
        {"PDF_File.cpp", "PDF_File.cpp"},
        {"dir/", ""},
    };
    for (const Case& c : cases) {
        const std::string text = MakeExceptionMessage(c.path, "f", 1, "m");
        EXPECT_EQ(text, std::string("Message: m\nIn file: {hl}") + c.shown + "{hl=file:\\\\" + c.path
                + "}\nIn function: f\nIn line: 1\n")
            << c.path;
    }
}

// Caught as std::exception on purpose: what() must give the message through the standard base, and
// the code is reached by a cast back to the library's own base.
TEST(CoreException, CarriesCodeMessageAndText)
{
    const std::string message = MakeExceptionMessage("a/Output_Buffer.cpp",
        "Core::OutputBuffer::Flush", 12, "Flush buffer. Cannot open file.");
    try {
        throw CBuffer_Exception(ECE_WriteFailed, message);
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), message);
        auto* core = dynamic_cast<const CCore_Exception*>(&e);
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(core->GetCode(), ECE_WriteFailed);
        // GetText puts nothing between message and code. The line break here is the message's own
        // last one; the bare "x" below runs straight on as "xError code: -3".
        EXPECT_EQ(core->GetText(), "Exception thrown: \n" + message + "Error code: 6");
    }
    CCore_Exception negative(-3, "x");
    EXPECT_EQ(negative.GetText(), "Exception thrown: \nxError code: -3");
}

TEST(CoreException, CopiesAreIndependentValues)
{
    CToken_Exception a(30, "Token too long");
    // Starts with another code and text than a, so the checks after the assignment can pass only
    // if both were taken over.
    CToken_Exception b(31, "Unknown Keyword");
    b = a;
    EXPECT_EQ(b.GetCode(), ECE_TokenTooLong);
    EXPECT_STREQ(b.what(), "Token too long");
    CToken_Exception c(b);
    EXPECT_EQ(c.GetText(), a.GetText());
}

namespace ThrowSiteTest {

// Set by Raise just before it throws and read by the test afterwards, so the expected line follows
// the code when lines above it move.
int g_raisedAt = 0;

// A static member with a parameter inside a named namespace, so the signature has a return type
// and a parameter list to cut off and both enclosing names to keep.
struct Raiser {
    [[noreturn]] static void Raise(const std::string&)
    {
        // Records the number of the next line, so the throw has to stay directly below: a line put
        // between the two, even a comment, makes the test fail.
        g_raisedAt = __LINE__ + 1;
        CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "Object type isn't Array");
    }
};

} // namespace ThrowSiteTest

// The file, the function and the line come from the compiler at the raising
// site, never from text typed beside it.
TEST(CoreException, ThrowMacroNamesTheRaisingSite)
{
    try {
        ThrowSiteTest::Raiser::Raise("x");
        FAIL();
    } catch (const CObjects_Exception& e) {
        EXPECT_EQ(e.GetCode(), ECE_WrongObjectType);
        const std::string what = e.what();
        // Stops before the full path, which depends on where the sources are built.
        EXPECT_NE(what.find("In file: {hl}CoreExceptionTest.cpp{hl=file:\\\\"), std::string::npos) << what;
        EXPECT_NE(what.find("\nIn function: ThrowSiteTest::Raiser::Raise\n"), std::string::npos) << what;
        EXPECT_NE(what.find("\nIn line: " + std::to_string(ThrowSiteTest::g_raisedAt) + "\n"), std::string::npos)
            << what;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(what.rfind("Message: Object type isn't Array\n", 0), 0u);
    }
}

// The qualified name in the signatures g++ and clang write.
TEST(CoreException, FunctionNameOfASignature)
{
    struct Case {
        const char* signature;
        const char* name;
    };
    // The return type, parameters, trailing const, template bindings and lambda parts are dropped.
    // Not every space or parenthesis is a place to cut: the space in std::map<int, int> belongs to
    // the return type, and the parentheses of operator() and of (anonymous namespace) belong to
    // the name. Text without any of these, such as main, passes unchanged.
    const Case cases[] = {
        {"void Core::OutputBuffer::Flush()", "Core::OutputBuffer::Flush"},
        {"Core::CPDF_Dictionary::CPDF_Dictionary(const Core::PDFObject*, int32_t, const std::string&)",
            "Core::CPDF_Dictionary::CPDF_Dictionary"},
        {"Core::CPDF_Array::~CPDF_Array()", "Core::CPDF_Array::~CPDF_Array"},
        {"std::unique_ptr<Core::PDFObjectDictionary> Core::PDFFile::ReadTrailerDictionary(Core::InputBuffer&)",
            "Core::PDFFile::ReadTrailerDictionary"},
        {"const std::map<int, int>& Core::Table::Rows() const", "Core::Table::Rows"},
        {"void Core::Holder::Load(T) const [with T = int]", "Core::Holder::Load"},
        {"void Core::Holder::Load(T) const [T = int]", "Core::Holder::Load"},
        {"Core::Holder::Load<int>(int) const::<lambda()>", "Core::Holder::Load<int>"},
        {"auto Core::Holder::Walk()::(anonymous class)::operator()() const", "Core::Holder::Walk"},
        {"bool Core::Less::operator()(int, int) const", "Core::Less::operator()"},
        {"void Core::{anonymous}::Read(int)", "Core::{anonymous}::Read"},
        {"void Core::(anonymous namespace)::Read(int)", "Core::(anonymous namespace)::Read"},
        {"main", "main"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FunctionNameOf(c.signature), c.name) << c.signature;
}

namespace {

// Wraps the throw in a std::function so that different exception classes fit in one table. The
// throw names E itself, so the handlers see exactly that class.
template <class E>
std::function<void()> Thrower()
{
    return [] { throw E(1, "m"); };
}

// Tells apart an error taken by Handler, or by a base class named as Handler, from any other
// error, which is swallowed and gives false. A callable that throws nothing gives false too.
template <class Handler>
bool CaughtBy(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Handler&) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

} // namespace

// Which area handlers see which errors.
TEST(CoreException, HandlersSelectTheirArea)
{
    // One flag for each area handler. CCore_Exception has no column because it is expected to
    // catch every row.
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool fileLevel;
        bool documentStructure;
        bool document;
        bool pagesTree;
        bool leaf;
    };
    // The flags show two separate branches, file level and document structure. Within the second
    // they are nested: a leaf error is also a pages tree, a document and a document structure
    // error. A new exception class should get a row here with the flags of its place in the
    // hierarchy.
    const std::vector<Case> cases = {
        {"CCore_Exception", Thrower<CCore_Exception>(), false, false, false, false, false},
        {"CFile_Level_Exception", Thrower<CFile_Level_Exception>(), true, false, false, false, false},
        {"CObjects_Exception", Thrower<CObjects_Exception>(), true, false, false, false, false},
        {"CToken_Exception", Thrower<CToken_Exception>(), true, false, false, false, false},
        {"CFile_Exception", Thrower<CFile_Exception>(), true, false, false, false, false},
        {"CBuffer_Exception", Thrower<CBuffer_Exception>(), true, false, false, false, false},
        {"CPDF_File_Structure_Exception", Thrower<CPDF_File_Structure_Exception>(), true, false, false, false, false},
        {"CTrailer_Exception", Thrower<CTrailer_Exception>(), true, false, false, false, false},
        {"CDocument_Structure_Exception", Thrower<CDocument_Structure_Exception>(), false, true, false, false, false},
        {"CRoot_Exception", Thrower<CRoot_Exception>(), false, true, false, false, false},
        {"CDocument_Exception", Thrower<CDocument_Exception>(), false, true, true, false, false},
        {"COutline_Hierarchy_Exception", Thrower<COutline_Hierarchy_Exception>(), false, true, true, false, false},
        {"CPage_Labels_Exception", Thrower<CPage_Labels_Exception>(), false, true, true, false, false},
        {"PDFActionException", Thrower<PDFActionException>(), false, true, true, false, false},
        {"CPages_Tree_Exception", Thrower<CPages_Tree_Exception>(), false, true, true, true, false},
        {"CPages_Tree_Root_Exception", Thrower<CPages_Tree_Root_Exception>(), false, true, true, true, false},
        {"CPages_Tree_Element_Exception", Thrower<CPages_Tree_Element_Exception>(), false, true, true, true, false},
        {"CPages_Tree_Leaf_Exception", Thrower<CPages_Tree_Leaf_Exception>(), false, true, true, true, true},
        {"CAnnotations_Exception", Thrower<CAnnotations_Exception>(), false, true, true, true, true},
        {"CResources_Exception", Thrower<CResources_Exception>(), false, true, true, true, true},
        {"CContent_Stream_Exception", Thrower<CContent_Stream_Exception>(), false, true, true, true, true},
        {"CFont_Exception", Thrower<CFont_Exception>(), false, true, true, true, true},
        {"COperand_Exception", Thrower<COperand_Exception>(), false, true, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(CaughtBy<CCore_Exception>(c.raise)) << c.name;
        EXPECT_EQ(CaughtBy<CFile_Level_Exception>(c.raise), c.fileLevel) << c.name;
        EXPECT_EQ(CaughtBy<CDocument_Structure_Exception>(c.raise), c.documentStructure) << c.name;
        EXPECT_EQ(CaughtBy<CDocument_Exception>(c.raise), c.document) << c.name;
        EXPECT_EQ(CaughtBy<CPages_Tree_Exception>(c.raise), c.pagesTree) << c.name;
        EXPECT_EQ(CaughtBy<CPages_Tree_Leaf_Exception>(c.raise), c.leaf) << c.name;
    }
    // Below the leaf level the table cannot tell classes apart, so these pairs do: a font error
    // counts as a resources error, while an operand error belongs to the content stream and not to
    // the resources.
    EXPECT_TRUE(CaughtBy<CResources_Exception>(Thrower<CFont_Exception>()));
    EXPECT_FALSE(CaughtBy<CResources_Exception>(Thrower<COperand_Exception>()));
    EXPECT_TRUE(CaughtBy<CContent_Stream_Exception>(Thrower<COperand_Exception>()));
    EXPECT_TRUE(CaughtBy<CPDF_File_Structure_Exception>(Thrower<CTrailer_Exception>()));
    EXPECT_TRUE(CaughtBy<std::runtime_error>(Thrower<CTrailer_Exception>()));
}

// A page-tree leaf error copied (as a handler that catches it by value
// does) and kept as a stored exception keeps everything and every handler of its
// chain still takes it.
TEST(CoreException, CopiedLeafErrorKeepsItsKindAndValues)
{
    const CPages_Tree_Leaf_Exception source(ECE_BadPage, "Page object format error: Rotate");
    // Declared outside the try block because it has to outlive the handler that fills it.
    std::exception_ptr stored;
    try {
        throw source;
    } catch (const CPages_Tree_Leaf_Exception& caught) {
        // The copy is made from the caught reference and has the leaf class as its declared type.
        // make_exception_ptr stores its argument by that type, so a copy declared as a base class
        // would lose the leaf part.
        const CPages_Tree_Leaf_Exception copy(caught);
        EXPECT_EQ(copy.GetCode(), 51);
        EXPECT_STREQ(copy.what(), source.what());
        EXPECT_EQ(copy.GetText(), source.GetText());
        stored = std::make_exception_ptr(copy);
    }
    // Throws the stored error anew on each call, so one stored copy serves the three handler
    // checks and the final read of its values.
    const std::function<void()> rethrow = [&] { std::rethrow_exception(stored); };
    EXPECT_TRUE(CaughtBy<CDocument_Exception>(rethrow));
    EXPECT_TRUE(CaughtBy<CPages_Tree_Element_Exception>(rethrow));
    EXPECT_TRUE(CaughtBy<std::runtime_error>(rethrow));
    // Read through the root class, to show that code and text are still there when the handler
    // does not know the leaf class.
    try {
        rethrow();
    } catch (const CCore_Exception& caught) {
        EXPECT_EQ(caught.GetCode(), ECE_BadPage);
        EXPECT_EQ(caught.GetText(), source.GetText());
        EXPECT_NE(std::string(caught.what()).find("Page object format error: Rotate"), std::string::npos);
    }
}
