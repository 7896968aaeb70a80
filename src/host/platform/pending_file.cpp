#include "host/platform/pending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace host {
namespace {

constexpr std::size_t kPosixLongestName = 255;  // NAME_MAX of the file systems Linux uses
constexpr int kRandomDigits = 16;               // 64 bits, in hex
constexpr std::string_view kTempSuffix = ".partial";
constexpr int kCreateAttempts = 8;  // a random name taken already is astronomically rare

std::string RandomDigits() {
  std::random_device source;
  const std::uint64_t bits = (std::uint64_t{source()} << 32) | source();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  for (int i = 0; i < kRandomDigits; ++i) {
    digits += kHex[(bits >> (4 * i)) & 0xF];
  }
  return digits;
}

std::filesystem::path TempPathFor(const std::filesystem::path& final_path) {
  const std::filesystem::path folder =
      final_path.parent_path().empty() ? "." : final_path.parent_path();
  const std::size_t fixed = 2 + kRandomDigits + kTempSuffix.size();  // ".", ".", random, suffix
  const std::size_t longest = LongestFileName(folder);
  std::string name = final_path.filename().string();
  if (name.size() + fixed > longest) {
    name.resize(longest > fixed ? longest - fixed : 0);
  }
  std::filesystem::path temp = final_path;
  temp.replace_filename("." + name + "." + RandomDigits() + std::string(kTempSuffix));
  return temp;
}

}  // namespace

std::size_t LongestFileName(const std::filesystem::path& folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : kPosixLongestName;
}

PendingFile::PendingFile(std::filesystem::path final_path, Role role)
    : final_path_(std::move(final_path)), role_(role) {
  std::error_code error;
  const auto status = std::filesystem::status(final_path_, error);
  if (role_ == Role::Output && std::filesystem::exists(status) &&
      !std::filesystem::is_regular_file(status)) {
    // A device or a pipe (/dev/null, /dev/stdout): written as it is. Renaming a file onto it
    // would replace the device itself.
    device_ = true;
    temp_path_ = final_path_;
    stream_ = std::fopen(temp_path_.c_str(), "wb");
    if (stream_ == nullptr) {
      open_error_ = std::strerror(errno);
    }
    return;
  }
  for (int attempt = 0; attempt < kCreateAttempts && stream_ == nullptr && !open_error_;
       ++attempt) {
    temp_path_ = TempPathFor(final_path_);
    const int fd =
        ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      stream_ = ::fdopen(fd, "wb");
    } else if (errno != EEXIST) {
      open_error_ = std::strerror(errno);
    }
  }
  if (stream_ == nullptr && !open_error_) {
    open_error_ = std::strerror(EEXIST);
  }
  if (open_error_) {
    done_ = true;  // nothing was made, nothing to remove
  }
}

PendingFile::~PendingFile() {
  Discard();
}

void PendingFile::CloseStream() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
}

std::optional<std::string> PendingFile::Commit() {
  std::optional<std::string> error;
  if (stream_ != nullptr) {
    const bool flushed = std::fflush(stream_) == 0;
    const int flush_errno = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
      error = std::strerror(flushed ? errno : flush_errno);
    }
  }
  if (role_ == Role::Scratch) {
    return error;  // it stays until the object goes
  }
  if (!error && !device_ && std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    error = std::strerror(errno);
  }
  if (error) {
    Discard();
    return error;
  }
  done_ = true;
  return std::nullopt;
}

void PendingFile::Discard() {
  CloseStream();
  if (!done_ && !device_) {
    std::remove(temp_path_.c_str());
  }
  done_ = true;
}

std::optional<std::string> PendingFile::Finish(const std::optional<std::string>& write_error) {
  if (write_error) {
    Discard();
    return write_error;
  }
  if (open_error_) {
    return open_error_;
  }
  return Commit();
}

}  // namespace host
