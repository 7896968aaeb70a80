#include "host/platform/file_system.h"

#include <fstream>

#include "host/platform/child_process.h"
#include "host/platform/pending_file.h"

namespace host {
namespace {

class NativeFiles final : public FileSystem {
 public:
  Contents Read(const std::filesystem::path& file, std::size_t most) const override {
    std::ifstream stream(file, std::ios::binary);
    std::string bytes(most + 1, '\0');
    if (stream) {
      stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (!stream && !stream.eof()) {
      return {};
    }
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    return {std::move(bytes), {}};
  }

  bool IsFolder(const std::filesystem::path& path) const override {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
  }

  std::size_t LongestFileName(const std::filesystem::path& folder) const override {
    return host::LongestFileName(folder);
  }

  bool IsDevice(const std::filesystem::path& path) const override {
    std::error_code error;
    return std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error);
  }

  // The same file by device and inode when both exist (another spelling, a symbolic or a hard
  // link), else the same place once links are followed, a link to a file not made yet (one
  // that another output is about to write) included.
  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) const override {
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error)) {
      return std::filesystem::equivalent(a, b, error);
    }
    constexpr int kMostLinks = 40;  // Linux's own limit on the links followed in one lookup
    const auto place = [](std::filesystem::path path) {
      std::error_code ignored;
      path = std::filesystem::absolute(path, ignored);
      for (int links = 0; links < kMostLinks && std::filesystem::is_symlink(path, ignored);
           ++links) {
        path = path.parent_path() / std::filesystem::read_symlink(path, ignored);
      }
      return std::filesystem::weakly_canonical(path, ignored);
    };
    return place(a) == place(b);
  }

  bool ProgramOnPath(std::string_view program) const override {
    return host::ProgramOnPath(program);
  }
};

}  // namespace

const FileSystem& NativeFileSystem() {
  static const NativeFiles files;
  return files;
}

}  // namespace host
