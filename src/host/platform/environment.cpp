#include "host/platform/environment.h"

#include <stdlib.h>

namespace host {

void SetEnvironmentDefault(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), /*overwrite=*/0);
}

}  // namespace host
