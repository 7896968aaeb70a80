// Makes the manual page or the bash completion from its source (share/*.in) and the program's
// tables, for the build to install:
//   make_docs manual|completion SOURCE OUTPUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/command_line/reference_docs.h"

int main(int argc, char** argv) {
  const std::string kind = argc == 4 ? argv[1] : "";
  if (kind != "manual" && kind != "completion") {
    std::cerr << "usage: make_docs manual|completion SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::ostringstream source;
  source << in.rdbuf();
  if (!in) {
    std::cerr << "make_docs: cannot read " << argv[2] << "\n";
    return 1;
  }
  try {
    const std::string made =
        kind == "manual" ? host::ManualPage(source.str()) : host::BashCompletion(source.str());
    const std::filesystem::path output = argv[3];
    const std::filesystem::path pending = output.string() + ".pending";
    std::ofstream(pending, std::ios::binary) << made;
    std::filesystem::rename(pending, output);
  } catch (const std::exception& e) {
    std::cerr << "make_docs: " << argv[2] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
