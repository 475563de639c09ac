// The termination entry of the core: what the document model calls when it
// shuts down, after which SetResourcePaths and InitColorProfiles may start
// the core again.
#pragma once

namespace Core {

// Releases the process-wide system-font catalogue and the default colour
// profiles (with the transforms the shared device spaces built from them).
// The JPEG 2000 codec keeps no process-wide registry, so it has nothing to
// release.
void ShutdownCore();

} // namespace Core
