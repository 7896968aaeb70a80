// When a register write reaches the emulated chip.
//
// The chip is written through its own slow bus: a write lands two samples after the one
// before it at the earliest, so that a burst of writes is spread out, one every two samples.
// This follows Nuked OPL3 (1.7.4, as AdPlug carries it), whose buffered writes are how AdPlug
// writes it, so that every write lands at the sample it lands at there:
//
// - the queue counts samples on a clock of its own, one a sample;
// - a write is due at its clock's time, or two samples after the write queued before it,
//   whichever is later, and lands after the sample of the clock's count that it is due at;
// - the queue holds 1024 writes: a write that finds it full first lands the oldest at once
//   and sets the queue's clock to that write's time, which may put it ahead for good.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace machine::ym3812 {

struct QueuedWrite {
  std::uint64_t due;  // on the queue's clock
  std::uint8_t reg;
  std::uint8_t value;
};

class WriteQueue {
 public:
  static constexpr std::size_t kCapacity = 1024;
  static constexpr std::uint64_t kSpacingSamples = 2;

  bool full() const { return count_ == kCapacity; }
  bool empty() const { return count_ == 0; }
  const QueuedWrite& oldest() const { return writes_[first_]; }
  std::uint64_t clock() const { return clock_; }

  // Samples to make before the oldest write lands: it lands after the last of them. None
  // waiting: the largest count there is.
  std::uint64_t SamplesUntilDue() const {
    return empty() ? std::numeric_limits<std::uint64_t>::max() : oldest().due - clock_ + 1;
  }
  // Whether the oldest write is due: the sample of its time is made.
  bool Due() const { return !empty() && oldest().due < clock_; }

  QueuedWrite TakeOldest() {
    const QueuedWrite write = writes_[first_];
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return write;
  }
  // The oldest write of a full queue, taken out to make room, with the clock set to its time.
  QueuedWrite TakeOldestToMakeRoom() {
    const QueuedWrite write = TakeOldest();
    clock_ = write.due;
    return write;
  }

  // Queues a write (the queue not full).
  void Add(std::uint8_t reg, std::uint8_t value) {
    std::uint64_t due = last_due_ + kSpacingSamples;
    due = due > clock_ ? due : clock_;
    writes_[(first_ + count_) % kCapacity] = {due, reg, value};
    ++count_;
    last_due_ = due;
  }

  void Advance(std::uint64_t samples) { clock_ += samples; }

 private:
  std::array<QueuedWrite, kCapacity> writes_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::uint64_t clock_ = 0;
  std::uint64_t last_due_ = 0;
};

}  // namespace machine::ym3812
