// A simulated serial board with a YM3812 or YMF262: a pseudo-terminal whose other side fmnoise
// opens as its serial line, read on a thread of its own, the bytes decoded back into register
// writes with the time each arrived. Its own decoder, written from the boards' protocol: three
// bytes a write, only the first with bit 7 set; bank in bit 2 of the first.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct BoardWrite {
  std::chrono::steady_clock::time_point arrived;
  int bank;
  int reg;
  int value;
};

class SimulatedBoard {
 public:
  SimulatedBoard() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);  // not fmnoise's to hold
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      return;
    }
    device_ = ::ptsname(master_);
    // Held open by the board itself, so that the master side reads nothing but what fmnoise
    // writes, before fmnoise opens the line and after it closes it.
    slave_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    reader_ = std::thread([this] { Read(); });
  }
  ~SimulatedBoard() {
    Unplug();
    if (slave_ >= 0) {
      ::close(slave_);
    }
  }
  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;

  // The serial line's device, for --opl serial:DEVICE.
  const std::string& device() const { return device_; }
  bool ready() const { return slave_ >= 0; }

  // The writes decoded so far.
  std::vector<BoardWrite> writes() {
    const std::lock_guard lock(mutex_);
    return writes_;
  }
  std::size_t count() {
    const std::lock_guard lock(mutex_);
    return writes_.size();
  }
  // Bytes that broke the protocol: a first byte without bit 7, or one with it too soon.
  int broken() {
    const std::lock_guard lock(mutex_);
    return broken_;
  }
  // Waits until `count` writes have arrived, at most `longest`.
  bool WaitFor(std::size_t writes, std::chrono::milliseconds longest) {
    const auto give_up = std::chrono::steady_clock::now() + longest;
    while (count() < writes) {
      if (std::chrono::steady_clock::now() > give_up) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The board is unplugged: its side of the line closes, and the reading stops.
  void Unplug() {
    stop_ = true;
    if (reader_.joinable()) {
      reader_.join();
    }
    if (master_ >= 0) {
      ::close(master_);
      master_ = -1;
    }
  }
  // What has arrived once fmnoise has ended: the rest of it read, then no more.
  std::vector<BoardWrite> Finish() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Unplug();
    return writes();
  }

 private:
  void Read() {
    unsigned char chunk[4096];
    while (!stop_) {
      pollfd in{master_, POLLIN, 0};
      if (::poll(&in, 1, 10) <= 0 || (in.revents & POLLIN) == 0) {
        continue;
      }
      const ssize_t got = ::read(master_, chunk, sizeof chunk);
      const auto now = std::chrono::steady_clock::now();
      for (ssize_t i = 0; i < got; ++i) {
        Decode(chunk[i], now);
      }
    }
  }
  void Decode(unsigned char byte, std::chrono::steady_clock::time_point now) {
    const bool first = (byte & 0x80) != 0;
    if (first != (pending_.empty())) {
      const std::lock_guard lock(mutex_);
      ++broken_;
      pending_.clear();
      if (!first) {
        return;
      }
    }
    pending_.push_back(byte);
    if (pending_.size() == 3) {
      const std::lock_guard lock(mutex_);
      writes_.push_back({now, (pending_[0] >> 2) & 0x03,
                         (pending_[0] & 0x03) << 6 | pending_[1] >> 1,
                         (pending_[1] & 0x01) << 7 | pending_[2]});
      pending_.clear();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  std::thread reader_;
  std::atomic<bool> stop_ = false;
  std::vector<unsigned char> pending_;
  std::mutex mutex_;
  std::vector<BoardWrite> writes_;
  int broken_ = 0;
};

}  // namespace testing_support
