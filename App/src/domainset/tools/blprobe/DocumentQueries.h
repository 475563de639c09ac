// The search and verify verbs of zura debug document: they take a document opened by
// blprobe's own open helper and print what its search engine and its
// signature fields report.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cli/Cli.h>

#include <functional>
#include <string>
#include <vector>

namespace blprobe {

using OpenFunction = std::function<SODetails::BasicServiceObjectPtr(const std::string& file)>;

// The verbs below, with zura's parse of their words.
//   search FILE TEXT [--case] [--start N] [--cancel-after K] [--research P] [--count]
//   verify FILE [--field NAME]
int RunSearch(const zura::Invocation& invocation, const OpenFunction& open);
int RunVerify(const zura::Invocation& invocation, const OpenFunction& open);

} // namespace blprobe
