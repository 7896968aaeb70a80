// Where the window's hotkeys put their files: the current folder, numbered past what exists
// there.
#pragma once

#include <filesystem>
#include <string_view>

namespace host {

// fmnoise-0000.png, fmnoise-0001.wav, ... (extension with its dot).
std::filesystem::path NextFreeName(std::string_view extension);

}  // namespace host
