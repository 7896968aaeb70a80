// What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
#pragma once

#include <string>

namespace testing_support {

bool SendWindowClose(const std::string& display, unsigned long window);

}  // namespace testing_support
