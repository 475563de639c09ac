// browserpeek ADDRESS: the program a browser starts for "application/pdf".
// It copies the local document to a free name in the user's temporary
// folder and starts the desktop program with the copy, so that the browser
// may remove its own download while the document stays open.
//
// browserpeek --register [user] and --unregister install and remove the
// desktop entry that makes the browser start this program.
//
// Exit codes: 1 when the desktop program cannot be started, 2 for an
// address that names no local document (a browser downloads a document
// before it hands it over, so a remote address is never expected here).
#include "Registration.h"
#include "TempCopyNames.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

constexpr char kFallbackName[] = "Temporary File[1].pdf";

// The desktop program: "app" beside this program.
std::filesystem::path DesktopProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return self.parent_path() / "app";
}

// A name that is one plain element of a path; anything else is replaced, so
// that a copy never lands outside the temporary folder.
std::string SafeName(std::string name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos) {
        return kFallbackName;
    }
    return name;
}

// The copy of `source` in the temporary folder, or `source` itself when no
// copy can be made there.
std::string CopyForViewer(const std::string& source)
{
    try {
        const std::filesystem::path target = Browserpeek::UniqueTempPath(SafeName(Browserpeek::NameFromUrl(source)));
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::none);
        return target.string();
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "browserpeek: no temporary copy (" << error.code().message() << "); opening the document itself\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "browserpeek: no temporary copy (out of memory); opening the document itself\n";
    }
    return source;
}

int Registration(int argc, char** argv)
{
    const Browserpeek::Scope scope = Browserpeek::CurrentScope();
    if (std::strcmp(argv[1], "--unregister") == 0 && argc == 2) {
        return Browserpeek::Unregister(scope);
    }
    if (argc == 2 || (argc == 3 && ::strcasecmp(argv[2], "user") == 0)) {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            std::cerr << "browserpeek: " << error.message() << "\n";
            return 1;
        }
        return Browserpeek::Register(self.string(), scope);
    }
    std::cerr << "usage: browserpeek --register [user] | --unregister\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--register") == 0 || std::strcmp(argv[1], "--unregister") == 0)) {
        return Registration(argc, argv);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: browserpeek ADDRESS\n");
        return 2;
    }
    const std::string path = Browserpeek::LocalPathFromAddress(argv[1]);
    if (path.empty()) {
        std::fprintf(stderr, "browserpeek: not a local document\n");
        return 2;
    }
    const std::string document = CopyForViewer(path);
    const std::filesystem::path program = DesktopProgram();
    if (!program.empty()) {
        std::string programText = program.string();
        char* arguments[] = {programText.data(), const_cast<char*>(document.c_str()), nullptr};
        ::execv(programText.c_str(), arguments);
    }
    std::perror("browserpeek: cannot start the desktop program");
    return 1;
}
