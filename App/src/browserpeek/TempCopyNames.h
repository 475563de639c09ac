// Names of the local copies the browser hand-over makes in the user's
// temporary folder. They follow the browser cache's scheme: a bracketed
// counter before the extension ("report[1].pdf"), counted up for each
// further copy of one document.
#pragma once
#include <filesystem>
#include <string>

namespace Browserpeek {

// The copy's name taken from a document's address (the last path element
// ending in the first ".pdf", every "." given the counter "[1]."); empty
// when the address names no such element.
std::string NameFromUrl(const std::string& address);

// The name to try after `name`: its counters counted up, removed when the
// last one before a "." does not fit 32 bits, or "_copy" put before every
// "." when it has none.
std::string NextCopyName(const std::string& name);

// `folder` joined with the first name, from `name` on, at which nothing
// exists at the moment of the probe. Raises
// std::filesystem::filesystem_error when a status query fails for another
// reason than a missing file.
std::filesystem::path UniqueTempPath(const std::filesystem::path& folder, std::string name);

// The address of a local document as an absolute path: a "file:" URL of
// this machine (no host or "localhost") decoded, or an absolute path taken as
// it is. Empty for an address of another scheme or host, a relative one (an
// address beginning with "-" among them), one that does not decode, and one
// holding a control character.
std::string LocalPathFromAddress(const std::string& address);

} // namespace Browserpeek
