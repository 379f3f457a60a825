// pellion2 --version: the tool's version and system, and the version and server of the module
// it loads.
#ifndef PELLION2_TOOLS_PELLION2_VERSION_H
#define PELLION2_TOOLS_PELLION2_VERSION_H

#include <string>
#include <string_view>

namespace tool {

// The version a module file says of itself: a Windows DLL's version resource (its
// ProductVersion), or the ELF note "Pellion2" of a native module; empty when it says none.
std::string moduleVersion(std::string_view fileBytes);
// Prints the tool's line and the module's; a module that cannot be loaded is refused input.
int versionCommand(const std::string &module);

} // namespace tool

#endif
