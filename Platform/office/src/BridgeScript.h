// The source of the office bridge, the python3-uno program that drives a
// private LibreOffice for OfficeProcess.
#pragma once

namespace office {

extern const char kOfficeBridgeScript[];

} // namespace office
