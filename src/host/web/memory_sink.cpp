#include "host/web/memory_sink.h"

namespace host {

void MemorySink::WriteAt(std::uint64_t offset, std::string_view bytes) {
  const std::size_t end = offset + bytes.size();
  if (end > bytes_.size()) {
    bytes_.resize(end);
  }
  bytes_.replace(offset, bytes.size(), bytes);
}

std::optional<std::string> MemorySink::Commit() {
  committed_(std::move(bytes_));
  bytes_.clear();
  return std::nullopt;
}

SinkOpener MemoryFiles::opener() {
  return [this](const std::filesystem::path& path) {
    return std::make_unique<MemorySink>(
        [this, path](std::string bytes) { files_[path] = std::move(bytes); });
  };
}

const std::string* MemoryFiles::Find(const std::filesystem::path& path) const {
  const auto file = files_.find(path);
  return file == files_.end() ? nullptr : &file->second;
}

}  // namespace host
