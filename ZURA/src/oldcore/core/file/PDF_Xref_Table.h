// What the cross-reference sections and trailers of a PDF file say: one entry
// per object number (where the object lives) and the trailer values.
//
// The loader reads the newest section first, so the readers never replace an
// entry that exists: the newest entry for a number wins. A free entry wins
// the same way: a number a newer section frees takes no entry from an older
// one, so an object deleted by an update stays deleted. Trailer values are
// taken the same way (the first trailer read fixes them), except /Prev, which
// follows the chain.
#pragma once

#include "file/NumberMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class ISaveContext;

namespace Core {

class InputBuffer;
class OutputBuffer;
class PDFFile;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectStream;

// Kind 1: an object at a file offset (offset, generation). Kind 2: an object
// inside an object stream (offset holds the stream's object number,
// generation the index given by the cross-reference stream).
struct CPDF_Xref_Entry {
    int64_t offset = 0;
    uint16_t generation = 0;
    int32_t kind = 0;
};

class CPDF_Xref_Table {
public:
    // Ascending by number.
    using Entries = NumberMap<CPDF_Xref_Entry>;

    CPDF_Xref_Table();
    virtual ~CPDF_Xref_Table();
    CPDF_Xref_Table(const CPDF_Xref_Table&) = delete;
    CPDF_Xref_Table& operator=(const CPDF_Xref_Table&) = delete;

    // An entry of an object in use (free numbers have none).
    bool Has_Entry(int32_t number) const;
    // A newer section freed the number: older sections give it no entry.
    bool Is_Free(int32_t number) const;
    bool Get_Entry(int32_t number, CPDF_Xref_Entry& entry) const;
    void Set_Entry(int32_t number, const CPDF_Xref_Entry& entry);
    int Count_Used() const;
    // Makes room for the entries of the numbers 0 .. size - 1 when about
    // `count` entries are coming (see NumberMap::Reserve).
    void Reserve_Entries(int32_t size, size_t count) { entries_.Reserve(size, count); }
    const Entries& Get_Entries() const { return entries_; }
    // Largest object number with an entry; -1 for an empty table.
    int32_t Largest_Number() const;
    // One more than the largest number: the smallest /Size that covers every
    // entry (0 for an empty table), kept within the int range.
    int32_t Size_Covering_Entries() const;

    // Reads `count` classic entry lines for the numbers first .. first+count-1
    // from a buffer positioned after the subsection's count. Lines of 20 bytes
    // (two-byte line end) and 19 bytes (one-byte line end) both read. Stops at
    // the end of the data whatever the count says. A malformed offset raises a
    // core token exception (never a standard-library one). Free ('f') lines
    // take effect with Finish_Section.
    void Read_Subsection(InputBuffer& buffer, int32_t first, int32_t count);
    // Ends a classic section: its free lines now hide every older entry of
    // their numbers. Called after the section's /XRefStm stream was read,
    // because a hybrid file lists the objects of that stream as free in the
    // classic table.
    void Finish_Section();

    void Read_Trailer(const PDFObjectDictionary& trailer);

    // Reads a cross-reference stream: its trailer values and, once the file
    // has decoded it, its entries. An undecodable stream contributes no
    // entries; /Index stops at the end of the decoded data.
    void Read_Xref_Stream(PDFObjectStream& stream, PDFFile& file);

    // Reads the entries of decoded cross-reference stream data with the
    // given /W and /Index (pairs of first number, count).
    void Read_Xref_Stream_Data(const uint8_t* data, size_t length, const std::vector<int64_t>& widths,
        const std::vector<int64_t>& index);

    // Takes over the entries and trailer values of a newer table (a section
    // just appended by an incremental save).
    void Merge(const CPDF_Xref_Table& newer);

    // Writes a classic section ("xref", the object 0 subsection and one
    // subsection per run of numbers with kind 1 entries) and the trailer
    // with the table's values. Offsets take ten digits; a larger offset
    // raises CCore_Exception ECE_OffsetOutOfRange before anything of the section is written.
    // The context (may be null) is told the number of entry lines, then one
    // step after each line.
    void Write_Xref(OutputBuffer& out, ISaveContext* context = nullptr) const;

    int32_t Get_Size() const { return size_; }
    void Set_Size(int32_t size) { size_ = size; }
    int64_t Get_Prev() const { return prev_; }
    void Set_Prev(int64_t prev) { prev_ = prev; }
    int64_t Get_XRefStm() const { return xrefstm_; }
    void Set_XRefStm(int64_t offset) { xrefstm_ = offset; }
    const PDFObject* Get_Root() const { return root_.get(); }
    const PDFObject* Get_Encrypt() const { return encrypt_.get(); }
    const PDFObject* Get_Info() const { return info_.get(); }
    const PDFObject* Get_ID() const { return id_.get(); }
    const std::vector<int64_t>& Get_Index() const { return index_; }
    const std::vector<int64_t>& Get_Widths() const { return widths_; }

    // Replace a trailer value (a clone is stored; null clears it). The repair
    // scan uses these so that a later trailer overrides an earlier one.
    void Set_Root(const PDFObject* value);
    void Set_Encrypt(const PDFObject* value);
    void Set_Info(const PDFObject* value);
    void Set_ID(const PDFObject* value);

private:
    // Trailer values common to classic trailers and stream dictionaries.
    template <class Lookup>
    void Read_Trailer_Values(const Lookup& get);

    int32_t size_ = 0;
    int64_t prev_ = 0;
    std::unique_ptr<PDFObject> encrypt_;
    std::unique_ptr<PDFObject> info_;
    std::unique_ptr<PDFObject> id_;
    std::vector<int64_t> index_;
    std::vector<int64_t> widths_;
    int64_t xrefstm_ = 0;
    std::unique_ptr<PDFObject> root_;
    Entries entries_;
    // Numbers freed by a section read so far, and the free lines of the
    // classic section being read.
    NumberMap<uint8_t> freed_;
    std::vector<int32_t> sectionFree_;
};

} // namespace Core
