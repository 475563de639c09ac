// The PDF core's exception family.
//
// Every error inside the core is raised as a Core::CCore_Exception or one of
// its subclasses. The class tells the area of the error (file level, objects,
// tokens, document structure, page tree ...); the numeric code tells the kind
// and is what callers test. what() returns the message the exception was
// built with, normally the text of MakeExceptionMessage; GetText() holds the
// longer form with the code appended.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Core {

class CCore_Exception : public std::runtime_error {
public:
    CCore_Exception(int32_t code, const std::string& message);

    int32_t GetCode() const noexcept { return m_code; }
    // "Exception thrown: \n", the message, "Error code: " and the code.
    const std::string& GetText() const noexcept { return m_text; }

private:
    int32_t m_code;
    std::string m_text;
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

// The message that raising sites pass to an exception: five lines naming the
// message, the source file (as a link for the log viewer), the function and
// the line. The file name is the last component of the path, split on both
// '\' and '/'.
std::string MakeExceptionMessage(const std::string& sourceFile, const std::string& function,
    int line, const std::string& message);

} // namespace Core

// Raises ExceptionClass with the code and a message built from this source
// file and line and the given function name, e.g.
//   CORE_THROW(Core::CBuffer_Exception, 6, "Core::OutputBuffer::Flush",
//              "Flush buffer. Cannot open file.");
#define CORE_THROW(ExceptionClass, code, function, message)                              \
    throw ExceptionClass((code), ::Core::MakeExceptionMessage(__FILE__, (function), __LINE__, \
                                     (message)))
