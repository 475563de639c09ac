// Writing a classic cross-reference section and its trailer.
#include "file/PDF_Xref_Table.h"

#include "base/Core_Exception.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"

#include <cstdio>

namespace Core {

namespace {

// Ten digits is all an entry line holds.
constexpr int64_t kLargestXrefOffset = 9999999999LL;

void WriteEntry(OutputBuffer& out, int64_t offset, int32_t generation, char kind)
{
    char line[24];
    std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", static_cast<long long>(offset), generation, kind);
    out.Write(line, 20);
}

void WriteTrailerValue(OutputBuffer& out, const char* key, const PDFObject* value)
{
    if (!value)
        return;
    out.WriteString(key);
    const_cast<PDFObject*>(value)->Save(out, false);
}

} // namespace

void CPDF_Xref_Table::Write_Xref(OutputBuffer& out) const
{
    // Refuse before writing: a cut offset would point readers elsewhere.
    for (const auto& [number, entry] : m_entries)
        if (entry.kind == 1 && (entry.offset < 0 || entry.offset > kLargestXrefOffset))
            CORE_THROW(CCore_Exception, ECE_OffsetOutOfRange, "Core::CPDF_Xref_Table::Write_Xref",
                "Object offset does not fit a cross-reference entry");

    out.WriteString("xref\r\n");
    auto it = m_entries.begin();
    while (it != m_entries.end() && (it->first <= 0 || it->second.kind != 1))
        ++it;
    // Object 0 heads the free list; it joins the first run when object 1 follows.
    int32_t runStart = 0;
    auto runBegin = it;
    int32_t next = 1;
    auto flush = [&](auto end, int32_t count) {
        out.WriteString(IntegerToString(runStart));
        out.WriteChar(' ');
        out.WriteString(IntegerToString(count));
        out.WriteString("\r\n");
        if (runStart == 0)
            WriteEntry(out, 0, 65535, 'f');
        for (auto e = runBegin; e != end; ++e)
            if (e->first > 0 && e->second.kind == 1)
                WriteEntry(out, e->second.offset, e->second.generation, 'n');
    };
    int32_t count = 1;
    for (; it != m_entries.end(); ++it) {
        if (it->first <= 0 || it->second.kind != 1)
            continue;
        if (it->first != next) {
            flush(it, count);
            runStart = it->first;
            runBegin = it;
            count = 0;
        }
        ++count;
        next = it->first + 1;
    }
    flush(m_entries.end(), count);

    out.WriteString("trailer\r\n<</Size ");
    out.WriteString(IntegerToString(m_size));
    WriteTrailerValue(out, "/Root", m_root.get());
    WriteTrailerValue(out, "/Encrypt", m_encrypt.get());
    WriteTrailerValue(out, "/Info", m_info.get());
    WriteTrailerValue(out, "/ID", m_id.get());
    if (m_prev > 0) {
        out.WriteString("/Prev ");
        out.WriteString(IntegerToString(m_prev));
    }
    out.WriteString(">>");
}

} // namespace Core
