// Settings of the environment that fmnoise gives the libraries it loads (and the programs it
// starts), where they read one and have no call for it.
#pragma once

#include <string>

namespace host {

// Sets the variable unless it is set already (the user's own setting stands). Not while
// another thread may read the environment.
void SetEnvironmentDefault(const std::string& name, const std::string& value);

}  // namespace host
