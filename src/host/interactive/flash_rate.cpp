#include "host/interactive/flash_rate.h"

#include <optional>
#include <vector>

#include "host/interactive/flash_guard.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "machine/virtual_clock.h"

namespace host {
namespace {

constexpr std::uint64_t kWatchedNs = 2 * machine::kNsPerSecond;
constexpr std::size_t kSwingsUpWatched = 3;

// The swings up of the frames' level, by their virtual time; the run is switched off at the
// last one watched.
class SwingWatch final : public machine::FrameObserver {
 public:
  explicit SwingWatch(Session& session) : session_(session) {}

  void FrameStarted(const machine::Frame& frame) override {
    if (shown_ && SamePicture(frame, shown_->view())) {
      return;
    }
    shown_.emplace(frame);
    if (swings_.Show(PictureLevel(ComposePicture(frame))) > 0) {
      ups_ns_.push_back(frame.time_ns);
      if (ups_ns_.size() == kSwingsUpWatched) {
        session_.SwitchOff(kExitOk);
      }
    }
  }
  const std::vector<std::uint64_t>& ups_ns() const { return ups_ns_; }

 private:
  Session& session_;
  std::optional<machine::FrameSnapshot> shown_;
  LevelSwings swings_;
  std::vector<std::uint64_t> ups_ns_;
};

}  // namespace

double FlashesPerSecond(const RunPlan& plan) {
  RunPlan watched;
  watched.speed = plan.speed;
  watched.opl = plan.opl;
  watched.stops = {Moment::Time(kWatchedNs)};
  ScriptedKeyboard typist(watched.keys, watched.stops);
  Session session(watched, typist, /*pacer=*/nullptr,
                  [](const std::filesystem::path&) { return std::unique_ptr<ByteSink>(); });
  SwingWatch watch(session);
  session.Listen(watch);
  session.Finish(session.Run());
  const std::vector<std::uint64_t>& ups = watch.ups_ns();
  if (ups.size() < 2) {
    return 0;
  }
  return static_cast<double>(ups.size() - 1) * machine::kNsPerSecond /
         static_cast<double>(ups.back() - ups.front());
}

}  // namespace host
