#include "host/platform/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

std::optional<std::string> WriteStandardOutput(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
    return std::strerror(errno != 0 ? errno : EIO);
  }
  return std::nullopt;
}

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) != 0;
}

bool StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) != 0;
}

namespace {

class StandardOutputSink final : public ByteSink {
 public:
  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    if (error_ || bytes.empty()) {
      return;
    }
    if (offset != size_) {
      error_ = "standard output cannot be written over";
      return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && !ReaderLeft()) {
      error_ = std::strerror(errno);
    }
    size_ += bytes.size();
  }
  std::uint64_t size() const override { return size_; }
  bool seekable() const override { return false; }
  std::optional<std::string> Commit() override {
    if (!error_ && std::fflush(stdout) != 0 && !ReaderLeft()) {
      error_ = std::strerror(errno);
    }
    return error_;
  }

  // A reader at the other end of a pipe that has gone (`| head`): not a failure to tell; its
  // SIGPIPE ends the run.
  static bool ReaderLeft() { return errno == EPIPE; }

 private:
  std::uint64_t size_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

std::unique_ptr<ByteSink> OpenStandardOutputSink() {
  return std::make_unique<StandardOutputSink>();
}

}  // namespace host
