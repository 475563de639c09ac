// Runs of the conversion driver over books written at test time, with a
// progress table that records what it is told.
#pragma once

#include "converter/CoreEnvironment.h"
#include "folioin/FolioinConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace folioin_test {

namespace fs = std::filesystem;

inline std::u16string Utf16(const std::string& text)
{
    // The tests' paths and texts are ASCII.
    return std::u16string(text.begin(), text.end());
}

// Runs the command through the shell and returns its standard output. The exit status is dropped,
// so a command that fails or cannot be started shows up only as missing text in the caller's
// comparison.
inline std::string Command(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Appending by length keeps zero bytes, and a read of nothing ends the loop.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The numbered lines "Line N ..." of the text, in order and complete.
inline bool NumberedLinesInOrder(const std::string& text, int count)
{
    std::istringstream lines(text);
    std::string line;
    int expected = 1;
    while (std::getline(lines, line)) {
        // pdftotext starts every page after the first with a form feed.
        if (!line.empty() && line.front() == '\f')
            line.erase(0, 1);
        // Blank lines and the wrapped remainders of long lines do not start with "Line " and are
        // passed over.
        if (line.rfind("Line ", 0) != 0)
            continue;
        // The conversion stops at the space after the digits. A skipped, repeated or swapped
        // number fails here: after 1, a 3 meets the expected 2.
        if (std::atoi(line.c_str() + 5) != expected)
            return false;
        ++expected;
    }
    return expected == count + 1;
}

// What the progress table is told, in order. Deliberately unlocked: the
// driver promises that no two threads call it at once, and the threads
// test under ThreadSanitizer holds it to that.
struct Recorder {
    std::vector<std::string> events;
    // The number of the question from which the answer is "cancel"; 0 means never. With 2, the
    // first question is answered "go on" and the second and all later ones "cancel".
    int cancelAt = 0;
    // Counts the questions of all workers together, not per worker.
    int asked = 0;

    // The context must be the recorder's own address, which Parameters passes as the progress
    // context.
    static Recorder& Of(void* context) { return *static_cast<Recorder*>(context); }
    static void SL_STDCALL Begin(void* context) { Of(context).events.push_back("begin"); }
    static void SL_STDCALL End(void* context, int32_t code)
    {
        Of(context).events.push_back("end " + std::to_string(code));
    }
    static void SL_STDCALL SetRange(void* context, int32_t minimum, int32_t maximum)
    {
        Of(context).events.push_back("range " + std::to_string(minimum) + " " + std::to_string(maximum));
    }
    static void SL_STDCALL SetPercent(void* context, int32_t percent)
    {
        Of(context).events.push_back("progress " + std::to_string(percent));
    }
    static uint8_t SL_STDCALL IsCancelled(void* context)
    {
        Recorder& recorder = Of(context);
        ++recorder.asked;
        return recorder.cancelAt > 0 && recorder.asked >= recorder.cancelAt ? 1 : 0;
    }
};

// What one call of Run observed. After an exception, "done" and "encrypted" keep their false
// defaults, so "threw" tells an error apart from a plain failure.
struct RunResult {
    bool done = false;
    bool encrypted = false;
    bool threw = false;
    std::vector<std::string> events;
    // "PART PAGES" per save.
    std::vector<std::string> saves;
};

// Gives a test its own folder tree and progress table. Run ties the parts together: it resets the
// recorder, builds the parameters, converts and returns a copy of what was recorded. Books are
// written directly into the folder, results go to "out", and "temp" is left to the driver, so that
// anything found there afterwards comes from the run.
class Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and test name keep tests running side by side apart. The folder is
        // cleared first, because a run that was killed may have left one of the same name.
        folder_ = fs::temp_directory_path()
            / ("folioin-driver-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "temp");
        fs::create_directories(folder_ / "out");
        callbacks_.Begin = &Recorder::Begin;
        callbacks_.End = &Recorder::End;
        callbacks_.SetRange = &Recorder::SetRange;
        callbacks_.SetPercent = &Recorder::SetPercent;
        callbacks_.IsCancelled = &Recorder::IsCancelled;
    }
    void TearDown() override { fs::remove_all(folder_); }

    void InitCore(const std::string& applicationFolder)
    {
        Converter::InitCoreEnvironment(Utf16(Temp()), Utf16(Temp()), Utf16(applicationFolder));
    }

    std::string Temp() const { return (folder_ / "temp").string(); }
    std::string Out(const std::string& name) const { return (folder_ / "out" / name).string(); }

    // What is left in the temporary folder, one name a line.
    std::string TempEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_ / "temp"))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make the result
        // comparable.
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& name : names)
            out += name + "\n";
        return out;
    }

    // "Line 1 ...", "Line 2 ..." each on a line of its own.
    fs::path WriteNumberedBook(const std::string& name, int lines)
    {
        const fs::path path = folder_ / name;
        std::ofstream book(path);
        // The wording must go on starting with "Line N", which NumberedLinesInOrder looks for. The
        // blank line after it makes a paragraph of each.
        for (int i = 1; i <= lines; ++i)
            book << "Line " << i << " of the book, written to be read back in order.\n\n";
        return path;
    }

    // An EPUB whose chapter is listed as AES-encrypted.
    void MakeEncryptedEpub(const fs::path& path)
    {
        // The chapter is not really encrypted: its content is the bytes 0 to 255, and only its
        // entry in encryption.xml declares it so. The mimetype entry comes first and uncompressed,
        // as EPUB requires.
        const std::string script = "import zipfile, sys\n"
                                   "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                   "z.writestr('mimetype', 'application/epub+zip', zipfile.ZIP_STORED)\n"
                                   "z.writestr('META-INF/container.xml', '<?xml version=\"1.0\"?><container "
                                   "version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                                   "<rootfiles><rootfile full-path=\"content.opf\" "
                                   "media-type=\"application/oebps-package+xml\"/></rootfiles></container>')\n"
                                   "z.writestr('META-INF/encryption.xml', '<encryption "
                                   "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                                   "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                                   "<enc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
                                   "<enc:CipherData><enc:CipherReference URI=\"chapter.xhtml\"/></enc:CipherData>"
                                   "</enc:EncryptedData></encryption>')\n"
                                   "z.writestr('content.opf', '<?xml version=\"1.0\"?><package "
                                   "xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
                                   "<item id=\"c\" href=\"chapter.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                   "</manifest><spine><itemref idref=\"c\"/></spine></package>')\n"
                                   "z.writestr('chapter.xhtml', bytes(range(256)))\n"
                                   "z.close()\n";
        const fs::path file = folder_ / "make_epub.py";
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before Python starts.
        std::ofstream(file) << script;
        // A failed assertion returns from this helper only; the calling test goes on with the
        // failure recorded.
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + file.string() + "' '" + path.string() + "'").c_str()), 0);
    }

    Converter::EBookConvertParameters Parameters(const fs::path& book, const std::string& output,
        const std::string& applicationFolder)
    {
        // The parameters hold bare pointers into these strings, so the strings are kept in the
        // fixture. Another call replaces them, and parameters made earlier must not be used after
        // that.
        strings_ = {Utf16(book.string()), Utf16(output), Utf16(Temp()), Utf16(applicationFolder), u"folioin test"};
        Converter::EBookConvertParameters parameters;
        parameters.inputPath = strings_[0].c_str();
        parameters.outputPath = strings_[1].c_str();
        parameters.progressCallbacks = &callbacks_;
        parameters.progressContext = &recorder_;
        parameters.tempFolder = strings_[2].c_str();
        parameters.appDataFolder = strings_[2].c_str();
        parameters.applicationFolder = strings_[3].c_str();
        parameters.applicationName = strings_[4].c_str();
        return parameters;
    }

    // One conversion; output names a file in the output folder or a path.
    RunResult Run(const fs::path& book, const std::string& output, int workers, int cancelAt = 0,
        const std::string& applicationFolder = ZURA_BINARY_DIR)
    {
        // A name without a slash lands in the output folder; anything with one is taken as a path,
        // which lets a test aim at a folder that does not exist.
        const std::string target = output.find('/') == std::string::npos ? Out(output) : output;
        // Assigned in place, so the address handed out as context stays valid while events and the
        // question count start afresh.
        recorder_ = Recorder{};
        recorder_.cancelAt = cancelAt;
        RunResult result;
        Converter::FolioinConverter::Options options;
        options.workers = workers;
        // Captures the result by reference, which holds because the driver is destroyed before the
        // result is returned.
        options.onPartSaved = [&result](int part, int pages) {
            result.saves.push_back(std::to_string(part) + " " + std::to_string(pages));
        };
        try {
            // The driver lives only inside the try block, so whatever it reports while being
            // destroyed is recorded before the events are copied below.
            Converter::FolioinConverter driver(Parameters(book, target, applicationFolder), options);
            result.done = driver.Convert();
            result.encrypted = driver.Encrypted();
        } catch (const std::exception&) {
            result.threw = true;
        }
        result.events = recorder_.events;
        return result;
    }

    fs::path folder_;
    // Value-initialised, so that an entry SetUp does not fill is null rather than garbage.
    Converter::ProgressCallbacks callbacks_{};
    Recorder recorder_;
    std::vector<std::u16string> strings_;
};

} // namespace folioin_test
