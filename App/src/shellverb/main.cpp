// shellverb: "Convert to PDF" for a file manager.
//   shellverb --register [user] | --unregister
//   shellverb convert [--email] [--] FILE...
// Exit codes: 0 done, 1 failed, 2 refused (usage, no extension, a PDF).
#include "ConvertCommand.h"

#include <strings.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "convert") == 0) {
        int first = 2;
        const bool email = argc > 2 && std::strcmp(argv[2], "--email") == 0;
        if (email) {
            ++first;
        }
        // Names after "--" are files whatever they look like.
        if (first < argc && std::strcmp(argv[first], "--") == 0) {
            ++first;
        }
        return Shellverb::Convert(std::vector<std::string>(argv + first, argv + argc), email);
    }
    if (argc == 2 && std::strcmp(argv[1], "--unregister") == 0) {
        return Shellverb::UnregisterConvertEntry();
    }
    if ((argc == 2 || (argc == 3 && ::strcasecmp(argv[2], "user") == 0)) && std::strcmp(argv[1], "--register") == 0) {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            std::cerr << "shellverb: " << error.message() << "\n";
            return 1;
        }
        return Shellverb::RegisterConvertEntry(self.string());
    }
    std::cerr << "usage: shellverb --register [user] | --unregister | convert [--email] [--] FILE...\n";
    return 2;
}
