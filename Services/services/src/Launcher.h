// The launcher of "SLWinServices" (entry 4): opens files and addresses with
// the desktop's own opener, under the policy of win/WinServices.h.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <string>

namespace services {

SODetails::BasicServiceObjectPtr CreateActionLauncher();

// How the launcher treats a target.
enum class LaunchKind {
    kOpen,   // an address of a scheme that opens at once
    kAsk,    // a file, or an address of another scheme: the user decides
    kRefuse, // an executable file, or a target that could pass for an option
};
LaunchKind ClassifyTarget(const std::string& target);

} // namespace services
