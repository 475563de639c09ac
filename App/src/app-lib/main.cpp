// The desktop program `app`.
#include <app-lib/AppExecOptions.h>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return RunFromCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
