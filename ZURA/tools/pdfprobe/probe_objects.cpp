// The object-layer subcommands: objects, stream, trailer.
#include "probe_commands.h"
#include "probe_common.h"

#include "file/PDF_Xref_Table.h"
#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "file/PDFFile.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"

#include <cstdio>
#include <iostream>

namespace pdfprobe {

namespace {

// Standard output in large blocks: the listing of a file of many objects
// is written in a few calls instead of several per object.
class StdoutSink : public Core::OutputBuffer {
public:
    StdoutSink() : Core::OutputBuffer(kBlockSize) {}
    ~StdoutSink() override { FlushBlock(); }
    StdoutSink(const StdoutSink&) = delete;
    StdoutSink& operator=(const StdoutSink&) = delete;

protected:
    void FlushBlock() override
    {
        std::cout.write(reinterpret_cast<const char*>(block_.get()), position_);
        position_ = 0;
    }

private:
    static constexpr int32_t kBlockSize = 64 * 1024;
};

// One line per indirect object: "N G value", a stream as its dictionary and
// " stream <stored length>": the length of its data as the file holds it
// (decrypted, not decoded; -1 when the data cannot be read). The filters are
// not run: a listing of every object needs none of the decoded data, and
// decoding every content stream of a long file costs more than the listing.
void PrintObject(Core::PDFFile& file, int32_t number, uint16_t generation, Core::OutputBuffer& out)
{
    Core::PDFObjectReference reference(static_cast<uint32_t>(number), generation);
    Core::PDFObject* value = file.LoadObjByRef(reference);
    out.WriteInteger(number);
    out.WriteChar(' ');
    out.WriteInteger(generation);
    out.WriteChar(' ');
    if (auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(value)) {
        out.WriteString(FormatStreamDictionary(*stream));
        out.WriteString(" stream ");
        out.WriteInteger(file.Decrypt_Stream(*stream) ? stream->GetDataLength() : -1);
        stream->FreeData();
        out.WriteChar('\n');
        return;
    }
    value->Save(out, true);
    out.WriteChar('\n');
}

} // namespace

int RunObjects(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 1)
        throw UsageError("objects FILE [--password PW]");
    auto file = OpenFile(parsed.arguments[0], parsed.Password());
    // Snapshot the numbers first: resolving may rebuild the table.
    std::vector<std::pair<int32_t, uint16_t>> numbers;
    for (const auto& [number, entry] : file->Get_Xref_Table()->Get_Entries()) {
        if (entry.kind != 0 && number > 0)
            numbers.emplace_back(number, entry.kind == 1 ? entry.generation : 0);
    }
    StdoutSink out;
    for (const auto& [number, generation] : numbers)
        PrintObject(*file, number, generation, out);
    return 0;
}

int RunStream(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 2)
        throw UsageError("stream FILE N [--password PW] [--raw]");
    const int number = ParseObjectNumber(parsed.arguments[1]);
    auto file = OpenFile(parsed.arguments[0], parsed.Password());
    Core::PDFObjectReference reference(static_cast<uint32_t>(number), 0);
    auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(file->LoadObjByRef(reference));
    if (!stream)
        throw ProbeError("object " + std::to_string(number) + " is not a stream");
    // Raw: decrypted but not decoded, as qpdf shows raw stream data.
    const bool ok = parsed.Has("raw") ? file->Decrypt_Stream(*stream) : file->Decode_Stream(*stream);
    if (!ok)
        throw ProbeError("the data of stream " + std::to_string(number) + " cannot be "
            + (parsed.Has("raw") ? "read" : "decoded"));
    std::fwrite(stream->GetData(), 1, static_cast<size_t>(stream->GetDataLength()), stdout);
    stream->FreeData();
    return 0;
}

int RunTrailer(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 1)
        throw UsageError("trailer FILE");
    auto file = LoadFile(parsed.arguments[0]);
    const Core::CPDF_Xref_Table& table = *file->Get_Xref_Table();
    Core::PDFObjectDictionary trailer;
    trailer.Set("Size", Core::PDFObjectInt(table.Get_Size()));
    if (table.Get_Prev() != 0)
        trailer.Set("Prev", Core::PDFObjectInt(table.Get_Prev()));
    auto setIf = [&](const char* key, const Core::PDFObject* value) {
        if (value)
            trailer.Set(key, *value);
    };
    setIf("Root", table.Get_Root());
    setIf("Info", table.Get_Info());
    setIf("ID", table.Get_ID());
    setIf("Encrypt", table.Get_Encrypt());
    std::cout << FormatObject(trailer) << '\n';
    return 0;
}

} // namespace pdfprobe
