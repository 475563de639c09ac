// blprobe's search and verify commands: they take a document opened by
// blprobe's own open helper and print what its search engine and its
// signature fields report.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <functional>
#include <string>
#include <vector>

namespace blprobe {

using OpenFunction = std::function<SODetails::BasicServiceObjectPtr(const std::string& file)>;

// True for the commands below.
bool IsDocumentQuery(const std::string& command);

// Runs `command` with its arguments (after the command's name); returns the
// exit code: 0 on success, 1 on a failure, 2 on a usage error.
//   search FILE TEXT [--case] [--start N] [--cancel-after K] [--research P] [--count]
//   verify FILE
int RunDocumentQuery(const std::string& command, const std::vector<std::string>& args, const OpenFunction& open);

} // namespace blprobe
