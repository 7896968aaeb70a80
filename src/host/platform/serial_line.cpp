#include "host/platform/serial_line.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace host {
namespace {

constexpr speed_t kSpeed = B115200;
static_assert(kSerialBaud == 115'200, "kSpeed is the termios name of kSerialBaud");
constexpr auto kDrainPollInterval = std::chrono::milliseconds(2);

std::string Reason() {
  return std::strerror(errno);
}

// Why a device could not be opened; where permission was denied and the device's group may
// use it (dialout, for the serial lines of Debian and its kin), which group to join.
std::string OpenFailure(const std::filesystem::path& device) {
  const int error = errno;
  std::string reason = std::strerror(error);
  struct stat status {};
  if (error == EACCES && ::stat(device.c_str(), &status) == 0 &&
      (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
    if (const group* owner = ::getgrgid(status.st_gid)) {
      reason += fmt::format(
          " (the device belongs to the group {}: join it with sudo usermod -aG "
          "{} $USER, then log in again)",
          owner->gr_name, owner->gr_name);
    }
  }
  return reason;
}

}  // namespace

std::variant<std::unique_ptr<SerialLine>, std::string> SerialLine::Open(
    const std::filesystem::path& device) {
  // Without O_NOCTTY a terminal device could become fmnoise's controlling terminal, and its
  // hangup a SIGHUP; non-blocking so that neither the open (waiting for carrier) nor a write
  // can hang.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return fmt::format("cannot open {}: {}", device.string(), OpenFailure(device));
  }
  termios line{};
  if (::tcgetattr(fd, &line) != 0) {
    const std::string reason = Reason();
    ::close(fd);
    return fmt::format("{} is not a serial line: {}", device.string(), reason);
  }
  ::cfmakeraw(&line);
  line.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  // tcsetattr succeeds when it could make any of the changes: read back what the line took.
  termios applied{};
  std::optional<std::string> refused;
  if (::cfsetispeed(&line, kSpeed) != 0 || ::cfsetospeed(&line, kSpeed) != 0 ||
      ::tcsetattr(fd, TCSANOW, &line) != 0 || ::tcgetattr(fd, &applied) != 0) {
    refused = Reason();
  } else if (::cfgetospeed(&applied) != kSpeed || (applied.c_cflag & CSIZE) != CS8) {
    refused = "the device does not take that setting";
  }
  if (refused) {
    ::close(fd);
    return fmt::format("cannot set {} to {} baud 8N1: {}", device.string(), kSerialBaud, *refused);
  }
  ::tcflush(fd, TCIOFLUSH);
  // The line is this run's alone: a second program opening it would mix its bytes into ours.
  ::ioctl(fd, TIOCEXCL);
  int modem_bits = 0;
  const bool modem_lines = ::ioctl(fd, TIOCMGET, &modem_bits) == 0;
  return std::unique_ptr<SerialLine>(new SerialLine(fd, modem_lines));
}

SerialLine::~SerialLine() {
  ::close(fd_);
}

std::optional<std::string> SerialLine::Write(std::span<const std::uint8_t> bytes,
                                             std::chrono::milliseconds stall) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno != EAGAIN) {
      return Reason();
    }
    pollfd out{fd_, POLLOUT, 0};
    const int ready = ::poll(&out, 1, static_cast<int>(stall.count()));
    if (ready < 0 && errno != EINTR) {
      return Reason();
    }
    if (ready == 0) {
      return fmt::format("it took no byte for {} ms", stall.count());
    }
    if (ready > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      return "it hung up";
    }
  }
  return std::nullopt;
}

void SerialLine::Drain(std::chrono::milliseconds longest) {
  const auto give_up = std::chrono::steady_clock::now() + longest;
  int waiting = 0;
  while (::ioctl(fd_, TIOCOUTQ, &waiting) == 0 && waiting > 0) {
    if (std::chrono::steady_clock::now() >= give_up) {
      // Else the close would wait for them as long as the driver's closing wait (30 s).
      ::tcflush(fd_, TCOFLUSH);
      return;
    }
    std::this_thread::sleep_for(kDrainPollInterval);
  }
}

}  // namespace host
