// shellprobe: the test driver of the shell integration's rules (not
// installed). "urlname ADDRESS" and "nextname NAME" print "name NAME".
#include "TempCopyNames.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "urlname") == 0) {
        std::printf("name %s\n", Browserpeek::NameFromUrl(argv[2]).c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "nextname") == 0) {
        std::printf("name %s\n", Browserpeek::NextCopyName(argv[2]).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: shellprobe urlname ADDRESS | nextname NAME\n");
    return 2;
}
