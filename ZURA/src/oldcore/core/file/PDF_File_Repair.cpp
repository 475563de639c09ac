// Rebuilding the cross-reference table by scanning the whole file: every
// object header "N G obj" closed by a later "endobj" becomes an entry at the
// offset of N, and every "trailer" dictionary is read.
#include "file/PDF_File.h"

#include "base/Core_Exception.h"
#include "cos/Input_Buffer.h"
#include "cos/Tokens.h"
#include "file/PDF_Object_Store.h"
#include "cos/PDF_Objects.h"

#include <algorithm>
#include <limits>

namespace Core {

namespace {

bool IsWhiteSpace(uint8_t c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Reads "N G obj" at the cursor. Tokenizer errors count as no header.
bool ReadObjectHeader(InputBuffer& buffer, int64_t& number, int64_t& generation)
{
    try {
        return CToken::Load_Token_Int(buffer, number) && CToken::Load_Token_Int(buffer, generation)
            && CToken::Check_Keyword(buffer, EKW_obj);
    } catch (const CCore_Exception&) {
        return false;
    }
}

// Advances past the next "endobj"; false when the data ends first.
bool SkipPastEndobj(InputBuffer& buffer)
{
    static constexpr char kEndobj[] = "endobj";
    while (!buffer.AtEnd()) {
        if (buffer.GetChar() != 'e')
            continue;
        size_t matched = 1;
        while (matched < 6 && !buffer.AtEnd() && buffer.Peek() == static_cast<uint8_t>(kEndobj[matched])) {
            buffer.GetChar();
            ++matched;
        }
        if (matched == 6)
            return true;
    }
    return false;
}

} // namespace

void PDFFile::Load_All_Xrefs_Manually()
{
    if (m_repaired || m_repairAttempted)
        return;
    // One scan per file, even when it fails: every later failed lookup would
    // otherwise pay for another full scan.
    m_repairAttempted = true;
    if (!m_xref)
        m_xref = std::make_unique<CPDF_Xref_Table>();
    // A table that is already in use keeps its trailer values; a fresh one
    // takes them from the last trailer in the file, the newest in an
    // incrementally updated file.
    const bool freshTable = m_xref->Get_Entries().empty() && !m_xref->Get_Root();
    m_headerOffset = 0;
    if (m_fileSize == 0)
        m_fileSize = GetFileSize();

    FileInputBuffer buffer(this, 0, 4096);
    while (!buffer.AtEnd()) {
        const uint8_t c = buffer.Peek();
        if (IsWhiteSpace(c)) {
            buffer.GetChar();
            continue;
        }
        // Only a digit starts an object header and only "t" a trailer.
        if (!(c >= '0' && c <= '9') && c != 't') {
            buffer.GetChar();
            continue;
        }
        const int64_t start = buffer.GetPosition();
        buffer.Mark();
        int64_t number = 0;
        int64_t generation = 0;
        if (c != 't' && ReadObjectHeader(buffer, number, generation)) {
            buffer.Unmark();
            if (!SkipPastEndobj(buffer))
                break;
            if (number <= 0 || number > std::numeric_limits<int32_t>::max())
                continue;
            const auto key = static_cast<int32_t>(number);
            // An object a newer section deleted stays deleted.
            if (m_xref->Is_Free(key))
                continue;
            CPDF_Xref_Entry entry;
            if (!m_xref->Get_Entry(key, entry)) {
                entry.offset = start;
                entry.generation = static_cast<uint16_t>(generation & 0xFFFF);
                entry.kind = 1;
                m_xref->Set_Entry(key, entry);
            } else if (entry.kind == 1) {
                // The last occurrence gives the offset; the first generation
                // seen stays.
                entry.offset = start;
                m_xref->Set_Entry(key, entry);
            }
            continue;
        }
        buffer.Restore();
        buffer.Mark();
        if (c == 't' && CToken::Check_Keyword(buffer, EKW_trailer)) {
            buffer.Unmark();
            int kind = 0;
            try {
                CToken::Try_Load_Token(buffer, ETK_Any, false, kind);
            } catch (const CToken_Exception&) {
                kind = 0;
            }
            if (kind != ETK_Dictionary_Begin)
                CORE_THROW(CTrailer_Exception, 15, "Core::PDFFile::Load_All_Xrefs_Manually", "Dictionary");
            std::unique_ptr<PDFObjectDictionary> trailer(Load_Dictionary(buffer, 0, 0));
            m_xref->Read_Trailer(*trailer);
            if (freshTable) {
                if (const PDFObject* root = trailer->Get("Root"))
                    m_xref->Set_Root(root);
                if (const PDFObject* info = trailer->Get("Info"))
                    m_xref->Set_Info(info);
                if (const PDFObject* encrypt = trailer->Get("Encrypt"))
                    m_xref->Set_Encrypt(encrypt);
                if (const auto* id = PDFObjectCast<PDFObjectArray>(trailer->Get("ID")))
                    m_xref->Set_ID(id);
            }
            continue;
        }
        buffer.Restore();
        buffer.GetChar();
    }

    if (m_xref->Get_Entries().empty())
        CORE_THROW(CFile_Exception, 9, "Core::PDFFile::Load_All_Xrefs_Manually", "File structure is illegal.");

    // No stream section follows a scan, and the size covers every number
    // found so that new objects never reuse one.
    m_xref->Set_XRefStm(0);
    const int32_t largest = m_xref->Largest_Number();
    if (freshTable || m_xref->Get_Size() <= largest)
        m_xref->Set_Size(largest + 1);
    if (m_store && m_store->GetNextObjectNumber() <= largest)
        m_store->SetNextObjectNumber(largest + 1);
    m_repaired = true;
}

} // namespace Core
