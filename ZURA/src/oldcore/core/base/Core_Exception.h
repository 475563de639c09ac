// The PDF core's exception family.
//
// Every error inside the core is raised as a Core::CCore_Exception or one of
// its subclasses. The class tells the area of the error (file level, objects,
// tokens, document structure, page tree ...); the numeric code, one of
// CoreErrorCode, tells the kind and is what callers test. what() returns the
// message the exception was built with, normally the text of
// MakeExceptionMessage; GetText() holds the longer form with the code
// appended.
#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Core {

// The kinds of error a core exception carries in its code. The numbers are
// what callers, the function tables and logs see, so each keeps its value for
// good; a new kind takes a new number. The class of the exception tells the
// area, the code the kind: one code may be raised with several classes.
enum CoreErrorCode : int32_t {
    // A save running on its own thread was stopped.
    ECE_SaveCancelled = 1,
    // The object or the request does not allow the operation: a keyword
    // saved, an indirect object cloned, an attachment that is missing or
    // cannot be extracted.
    ECE_OperationNotPossible = 2,
    // An object's offset does not fit a cross-reference entry.
    ECE_OffsetOutOfRange = 5,
    // Output cannot be written: a buffer's file, a page's compressed
    // content, an encrypted file that cannot be saved encrypted.
    ECE_WriteFailed = 6,
    // A save of a file without a catalog.
    ECE_NoCatalogToSave = 7,
    // The file cannot be used as asked: it is locked for reading, or a save
    // cannot create, replace or reopen its file or cannot be an update.
    ECE_FileAccessFailed = 8,
    // The file is not a PDF file or its structure is unusable.
    ECE_UnusableFile = 9,
    // Neither a cross-reference table nor a trailer was found.
    ECE_NoXrefOrTrailer = 11,
    ECE_NoTrailer = 14,
    ECE_TrailerNotDictionary = 15,
    // An object has the wrong kind.
    ECE_WrongObjectType = 17,
    // An object of the right kind has an unusable value.
    ECE_WrongObjectValue = 18,
    // The object found at an offset has another number.
    ECE_ObjectNumberMismatch = 19,
    // A malformed stream dictionary.
    ECE_BadStreamDictionary = 20,
    // A reference where none may stand.
    ECE_UnexpectedReference = 21,
    // A referenced object is missing or of the wrong kind, or a resource
    // (function, shading, optional content) cannot be loaded.
    ECE_CannotLoadObject = 23,
    // A dictionary or array holder without an object is saved.
    ECE_EmptyHolderSaved = 24,
    // Tokenizer and object parser errors.
    ECE_ObjKeywordExpected = 26,
    ECE_NoObjectFromToken = 27,
    ECE_EndOfData = 28,
    // An unknown keyword or state; also the CMap parser's syntax errors and
    // those of the content-stream lexer and parser (ContentStream::Exception).
    ECE_SyntaxError = 29,
    ECE_TokenTooLong = 30,
    ECE_UnknownKeyword = 31,
    ECE_UnexpectedToken = 32,
    ECE_NumberExpected = 33,
    // No document catalog.
    ECE_NoCatalog = 35,
    // A malformed catalog entry, or a name tree hanging from it.
    ECE_BadCatalogEntry = 36,
    ECE_CannotSaveCatalog = 37,
    // A malformed outline tree, or an edit of one that is gone.
    ECE_BadOutline = 38,
    // An outline item's link that is not a reference.
    ECE_BadOutlineLink = 39,
    ECE_BadDestination = 40,
    // An action without its required entry, or a malformed action.
    ECE_BadAction = 41,
    ECE_BadPageLabels = 42,
    // The catalog names no page tree.
    ECE_NoPageTreeRoot = 44,
    // The page tree's root object is missing.
    ECE_PageTreeRootNotFound = 45,
    // The page tree's root cannot be loaded.
    ECE_BadPageTreeRoot = 46,
    // A page tree node or an inherited attribute is malformed.
    ECE_BadPageTreeNode = 47,
    // A page tree edit cannot be done.
    ECE_PageTreeEditFailed = 50,
    // A malformed page dictionary.
    ECE_BadPage = 51,
    // A content-stream operator with bad operands.
    ECE_BadOperands = 55,
    ECE_CannotSaveName = 56,
    // A markup annotation lacks its pop-up.
    ECE_MissingPopup = 61,
    // A link annotation's entry is of the wrong kind.
    ECE_BadLinkEntry = 63,
    // A page's new resources are not a dictionary.
    ECE_BadPageResources = 64,
    // A CMap resource file cannot be found.
    ECE_CMapMissing = 71,
    // The font engine cannot start (FreeType, the glyph list or the standard
    // font programs).
    ECE_FontEngineUnavailable = 74,
    // An action's destination cannot be found.
    ECE_DestinationNotFound = 91,
    // A dictionary lacks an entry it must have.
    ECE_MissingEntry = 92,
    // An index into a phrase or a text object is past its ends.
    ECE_IndexOutOfRange = 93,
    // A font program cannot serve the font: of the wrong kind for the font
    // dictionary, without the charmap its encoding needs, or unreadable.
    ECE_BadFontProgram = 94,
    // The encryption dictionary lacks an entry or holds one of the wrong kind.
    ECE_BadEncryptDictionary = 95,
    // The security handler or the algorithm revision is not one the core has.
    ECE_UnsupportedEncryption = 96,
    // A stream's data cannot be read, decrypted or decoded.
    ECE_StreamDataUnreadable = 97,
    // A function cannot be evaluated (a calculator's stack runs over or under).
    ECE_FunctionFailed = 98,
    // The system gives no secure random bytes.
    ECE_RandomSourceUnavailable = 99,
    // No installed font shows a character text editing was asked to add.
    ECE_NoFontForCharacter = 100,
    // The calling thread already holds the page's content lock, which is not
    // re-entrant: taking it again would never return.
    ECE_ContentLockHeld = 101,
};

class CCore_Exception : public std::runtime_error {
public:
    CCore_Exception(int32_t code, const std::string& message);

    int32_t GetCode() const noexcept { return code_; }
    // "Exception thrown: \n", the message, "Error code: " and the code.
    const std::string& GetText() const noexcept { return text_; }

private:
    int32_t code_;
    std::string text_;
};

// Each subclass only adds its type, so that handlers can select an area.
#define ZURA_CORE_EXCEPTION_CLASS(Name, Base)   \
    class Name : public Base {                   \
    public:                                      \
        using Base::Base;                        \
    }

ZURA_CORE_EXCEPTION_CLASS(CFile_Level_Exception, CCore_Exception);
ZURA_CORE_EXCEPTION_CLASS(CObjects_Exception, CFile_Level_Exception);
ZURA_CORE_EXCEPTION_CLASS(CToken_Exception, CFile_Level_Exception);
ZURA_CORE_EXCEPTION_CLASS(CFile_Exception, CFile_Level_Exception);
ZURA_CORE_EXCEPTION_CLASS(CBuffer_Exception, CFile_Level_Exception);
ZURA_CORE_EXCEPTION_CLASS(CPDF_File_Structure_Exception, CFile_Level_Exception);
ZURA_CORE_EXCEPTION_CLASS(CTrailer_Exception, CPDF_File_Structure_Exception);

ZURA_CORE_EXCEPTION_CLASS(CDocument_Structure_Exception, CCore_Exception);
ZURA_CORE_EXCEPTION_CLASS(CRoot_Exception, CDocument_Structure_Exception);
ZURA_CORE_EXCEPTION_CLASS(CDocument_Exception, CDocument_Structure_Exception);
ZURA_CORE_EXCEPTION_CLASS(COutline_Hierarchy_Exception, CDocument_Exception);
ZURA_CORE_EXCEPTION_CLASS(CPage_Labels_Exception, CDocument_Exception);
ZURA_CORE_EXCEPTION_CLASS(PDFActionException, CDocument_Exception);
ZURA_CORE_EXCEPTION_CLASS(CPages_Tree_Exception, CDocument_Exception);
ZURA_CORE_EXCEPTION_CLASS(CPages_Tree_Root_Exception, CPages_Tree_Exception);
ZURA_CORE_EXCEPTION_CLASS(CPages_Tree_Element_Exception, CPages_Tree_Exception);
ZURA_CORE_EXCEPTION_CLASS(CPages_Tree_Leaf_Exception, CPages_Tree_Element_Exception);
ZURA_CORE_EXCEPTION_CLASS(CAnnotations_Exception, CPages_Tree_Leaf_Exception);
ZURA_CORE_EXCEPTION_CLASS(CResources_Exception, CPages_Tree_Leaf_Exception);
ZURA_CORE_EXCEPTION_CLASS(CContent_Stream_Exception, CPages_Tree_Leaf_Exception);
ZURA_CORE_EXCEPTION_CLASS(CFont_Exception, CResources_Exception);
ZURA_CORE_EXCEPTION_CLASS(COperand_Exception, CContent_Stream_Exception);

#undef ZURA_CORE_EXCEPTION_CLASS

// Where an error is raised, as the compiler names it: the source file, the
// function's signature as the compiler writes it, and the line.
struct ThrowSite {
    const char* file;
    const char* function;
    int line;
};

// The message that raising sites pass to an exception: five lines naming the
// message, the source file (as a link for the log viewer), the function and
// the line. The file name is the last component of the path, split on both
// '\' and '/'.
std::string MakeExceptionMessage(const std::string& sourceFile, const std::string& function,
    int line, const std::string& message);
// The same for the place the compiler gave; the function is named by its
// qualified name (FunctionNameOf).
std::string MakeExceptionMessage(const ThrowSite& site, const std::string& message);

// The qualified name of the function in a compiler's signature of it:
// "void Core::OutputBuffer::Flush(bool) const" gives
// "Core::OutputBuffer::Flush"; a lambda gives the function around it.
std::string FunctionNameOf(std::string_view signature);

#if defined(__cpp_lib_source_location)
inline ThrowSite SiteOf(const std::source_location& where) noexcept
{
    return {where.file_name(), where.function_name(), static_cast<int>(where.line())};
}
#endif

} // namespace Core

// The place of the expression it stands in, from the compiler: its
// std::source_location, or where the standard library has none (clang before
// 15 over libstdc++) the same three facts from the preprocessor.
#if defined(__cpp_lib_source_location)
#define ZURA_CORE_THROW_SITE() ::Core::SiteOf(std::source_location::current())
#else
#define ZURA_CORE_THROW_SITE() (::Core::ThrowSite{__FILE__, __PRETTY_FUNCTION__, __LINE__})
#endif

// Raises ExceptionClass with the code and a message naming the message and
// the file, function and line of the raising site, e.g.
//   CORE_THROW(Core::CBuffer_Exception, Core::ECE_WriteFailed, "Flush buffer. Cannot open file.");
#define CORE_THROW(ExceptionClass, code, message)                                                                      \
    throw ExceptionClass((code), ::Core::MakeExceptionMessage(ZURA_CORE_THROW_SITE(), (message)))
