/*
 * Opens PDF files, formats their objects as text, and supplies the context for saves. OpenFile
 * goes through LoadFile, which hands back a file whose destructor prints its diagnostics, so the
 * flag from SetWarningsWanted counts when a file closes, not when it opens. Stream dictionaries
 * are rebuilt as a temporary dictionary and then printed by FormatObject like other objects.
 */
#include "probe_common.h"
#include "probe_errors.h"

#include "base/CoreStrings.h"
#include "cos/OutputBuffer.h"
#include "navigation/PDFDate.h"
#include "file/ISaveContext.h"
#include "file/PDFFile.h"
#include "cos/PDFObject.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>

namespace pdfprobe {

namespace {

bool g_warningsWanted = false;

// A file that prints its diagnostics when it is closed.
class ProbeFile : public Core::PDFFile {
public:
    // Runs before the base part is destroyed, so the diagnostics can still be read here.
    ~ProbeFile() override { PrintWarnings(*this); }
};

} // namespace

void SetWarningsWanted(bool wanted)
{
    g_warningsWanted = wanted;
}

void PrintWarnings(const Core::PDFFile& file)
{
    if (!g_warningsWanted)
        return;
    const Core::PDFDiagnostics& diagnostics = file.GetDiagnostics();
    for (const Core::PDFDiagnostic& diagnostic : diagnostics.Get())
        std::cerr << "warning: " << Core::FormatDiagnostic(diagnostic) << '\n';
    if (const size_t dropped = diagnostics.GetDroppedCount())
        std::cerr << "warning: " << dropped << " more not listed\n";
}

std::unique_ptr<Core::PDFFile> OpenFile(const std::string& path, const std::optional<std::string>& password)
{
    std::unique_ptr<Core::PDFFile> file = LoadFile(path);
    // A missing password is tried as the empty one. The message asks for --password only when the
    // file is encrypted and none was given.
    if (!file->Authenticate(Core::Utf8ToWString(password.value_or(std::string()))))
        throw ProbeError(file->IsEncrypted() && !password ? "the file is encrypted: give its password with --password"
                                                          : "the password does not open the file");
    return file;
}

std::string FormatObject(Core::PDFObject& object)
{
    Core::CMemory_Output_Buffer out;
    object.Save(out, true);
    return out.TakeString();
}

std::string FormatStreamDictionary(const Core::PDFObjectStream& stream)
{
    Core::PDFObjectDictionary dictionary;
    // An indirect length is shown as its reference; the declared number stands in only when there
    // is none.
    if (const auto* length = stream.GetLengthReference())
        dictionary.Set("Length", *length);
    else
        dictionary.Set("Length", Core::PDFObjectInt(stream.GetDeclaredLength()));
    auto setIf = [&](const char* key, const Core::PDFObject* value) {
        if (value)
            dictionary.Set(key, *value);
    };
    // A filter can be a name, an array or a reference, each with its own getter; setIf skips those
    // that return null.
    setIf("Filter", stream.GetFilterName());
    setIf("Filter", stream.GetFilterArray());
    setIf("Filter", stream.GetFilterReference());
    setIf("DecodeParms", stream.GetDecodeParmsDictionary());
    setIf("DecodeParms", stream.GetDecodeParmsArray());
    setIf("DecodeParms", stream.GetDecodeParmsReference());
    setIf("F", stream.GetFileSpecification());
    setIf("FFilter", stream.GetFileFilterName());
    setIf("FFilter", stream.GetFileFilterArray());
    setIf("FDecodeParms", stream.GetFileDecodeParmsDictionary());
    setIf("FDecodeParms", stream.GetFileDecodeParmsArray());
    if (stream.GetDecodedLength() != 0)
        dictionary.Set("DL", Core::PDFObjectInt(stream.GetDecodedLength()));
    for (const auto& [key, value] : stream.GetEntries())
        setIf(key.c_str(), value.get());
    return FormatObject(dictionary);
}

std::unique_ptr<Core::PDFFile> LoadFile(const std::string& path)
{
    NoteInputFile(path);
    std::unique_ptr<Core::PDFFile> file = std::make_unique<ProbeFile>();
    file->Load(Core::Utf8ToWString(path), nullptr);
    return file;
}

int ParseObjectNumber(const std::string& text)
{
    int value = 0;
    // from_chars stops at the first character that is not part of the number, so "12x" leaves end
    // short of the text and is refused. "-1" parses but fails the sign test; empty or overflowing
    // text sets error. 0 passes.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        throw UsageError("not an object number: " + text);
    return value;
}

namespace {

// 2000-01-01 00:00:00 UTC, and a local time equal to it.
class Year2000Clock : public Core::DateClock {
public:
    void Now(std::tm& local, std::tm& utc) const override
    {
        utc = {};
        // tm_year counts from 1900, so 100 is 2000. Month 0 is January, but days start at 1.
        utc.tm_year = 100;
        utc.tm_mday = 1;
        local = utc;
    }
};

class FixedSaveContext : public ISaveContext {
public:
    const Core::DateClock* FixedClock() override { return &clock_; }
    std::string FixedIdBytes() override { return "0123456789abcdef"; }

private:
    Year2000Clock clock_;
};

} // namespace

ISaveContext* SaveContext()
{
    // Static, so the pointer stays valid after the return; callers must not delete it. An empty
    // variable counts as unset.
    static FixedSaveContext fixed;
    const char* value = std::getenv("PDFPROBE_FIXED_SAVE");
    return value && *value ? &fixed : nullptr;
}

} // namespace pdfprobe
