// Writing a classic cross-reference section and its trailer.
#include "file/PDF_Xref_Table.h"

#include "base/Core_Exception.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "file/ISaveContext.h"

#include <utility>
#include <vector>

namespace Core {

namespace {

// Ten digits is all an entry line holds.
constexpr int64_t kLargestXrefOffset = 9999999999LL;

constexpr size_t kEntryLength = 20;

// One entry line, "oooooooooo ggggg k" and CR LF, the numbers padded with
// zeros to their width.
void FormatEntry(char* line, int64_t offset, uint32_t generation, char kind)
{
    for (int i = 9; i >= 0; --i) {
        line[i] = static_cast<char>('0' + offset % 10);
        offset /= 10;
    }
    line[10] = ' ';
    for (int i = 15; i >= 11; --i) {
        line[i] = static_cast<char>('0' + generation % 10);
        generation /= 10;
    }
    line[16] = ' ';
    line[17] = kind;
    line[18] = '\r';
    line[19] = '\n';
}

void WriteTrailerValue(OutputBuffer& out, const char* key, const PDFObject* value)
{
    if (!value)
        return;
    out.WriteString(key);
    const_cast<PDFObject*>(value)->Save(out, false);
}

} // namespace

void CPDF_Xref_Table::Write_Xref(OutputBuffer& out, ISaveContext* context) const
{
    // Refuse before writing: a cut offset would point readers elsewhere.
    for (const auto& [number, entry] : entries_)
        if (entry.kind == 1 && (entry.offset < 0 || entry.offset > kLargestXrefOffset))
            CORE_THROW(CCore_Exception, ECE_OffsetOutOfRange, "Object offset does not fit a cross-reference entry");

    // The objects at file offsets, ascending, in runs of consecutive numbers.
    std::vector<std::pair<int32_t, CPDF_Xref_Entry>> used;
    used.reserve(entries_.size());
    for (const auto& [number, entry] : entries_) {
        if (number > 0 && entry.kind == 1)
            used.emplace_back(number, entry);
    }

    // Object 0's line and one line for each object.
    if (context)
        context->OnXRefSaving(static_cast<int32_t>(used.size() + 1));
    out.WriteString("xref\r\n");
    // Object 0 heads the free list; it joins the first run when object 1 follows.
    int32_t runStart = 0;
    size_t runFirst = 0;
    int32_t count = 1;
    int32_t next = 1;
    auto flush = [&](size_t end) {
        out.WriteString(IntegerToString(runStart));
        out.WriteChar(' ');
        out.WriteString(IntegerToString(count));
        out.WriteString("\r\n");
        constexpr size_t kLinesPerWrite = 256;
        char lines[kLinesPerWrite * kEntryLength];
        size_t pending = 0;
        if (runStart == 0) {
            FormatEntry(lines + kEntryLength * pending++, 0, 65535, 'f');
            if (context)
                context->OnXRefEntrySaved();
        }
        for (size_t k = runFirst; k < end; ++k) {
            if (pending == kLinesPerWrite) {
                out.Write(lines, static_cast<int32_t>(pending * kEntryLength));
                pending = 0;
            }
            FormatEntry(lines + kEntryLength * pending++, used[k].second.offset, used[k].second.generation, 'n');
            if (context)
                context->OnXRefEntrySaved();
        }
        out.Write(lines, static_cast<int32_t>(pending * kEntryLength));
    };
    for (size_t k = 0; k < used.size(); ++k) {
        if (used[k].first != next) {
            flush(k);
            runStart = used[k].first;
            runFirst = k;
            count = 0;
        }
        ++count;
        next = used[k].first + 1;
    }
    flush(used.size());

    out.WriteString("trailer\r\n<</Size ");
    out.WriteString(IntegerToString(size_));
    WriteTrailerValue(out, "/Root", root_.get());
    WriteTrailerValue(out, "/Encrypt", encrypt_.get());
    WriteTrailerValue(out, "/Info", info_.get());
    WriteTrailerValue(out, "/ID", id_.get());
    if (prev_ > 0) {
        out.WriteString("/Prev ");
        out.WriteString(IntegerToString(prev_));
    }
    out.WriteString(">>");
}

} // namespace Core
