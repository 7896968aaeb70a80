// fmnoise: the command line.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/audio_file_recorder.h"
#include "host/headless_session.h"
#include "host/key_script.h"
#include "host/terminal_session.h"
#include "host/version.h"
#include "host/video_recorder.h"
#include "host/window_session.h"

namespace {

constexpr std::uint64_t kDefaultRunNs = 10'000'000'000;  // a headless run with no end of its own

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  bool window = false;
  bool terminal = false;
  bool headless = false;
  bool fullscreen = false;
  std::string seconds;
  std::string passes;
  std::string keys;
  std::string speed;
  std::string opl;
  std::string rate;
  bool mute = false;
  std::string audio;
  std::string vgm;
  std::string dro;
  std::string trace;
  std::string record_keys;
  std::vector<std::string> screenshots;
  std::string frames;
  std::string video;
  std::string scale;
};

constexpr int kLargestScale = 16;
constexpr std::uint32_t kLowestRate = 8'000;
constexpr std::uint32_t kHighestRate = 192'000;

double ParseSpeed(const std::string& text) {
  double speed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(speed)) {
    throw UsageError(fmt::format("--speed {}: not a number", text));
  }
  if (speed <= 0) {
    throw UsageError(fmt::format("--speed {}: must be greater than 0", text));
  }
  return speed;
}

std::uint64_t ParseSeconds(const std::string& text) {
  // A bare number is seconds; the key script's "2.5s" and "300ms" are understood too.
  std::optional<std::uint64_t> ns = host::ParseVirtualTime(text);
  if (!ns) {
    ns = host::ParseDecimalNs(text, 1'000'000'000);
  }
  if (!ns) {
    throw UsageError(fmt::format("--seconds {}: not a time in seconds (30, 2.5, 300ms)", text));
  }
  return *ns;
}

std::uint64_t ParsePasses(const std::string& text) {
  std::uint64_t passes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), passes);
  if (error != std::errc() || end != text.data() + text.size() || passes == 0) {
    throw UsageError(fmt::format("--passes {}: not a pass number of 1 or more", text));
  }
  return passes;
}

host::KeyScript ParseKeys(const std::string& text) {
  std::string script = text;
  if (text.starts_with('@')) {
    const std::string path = text.substr(1);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    if (!file || !(contents << file.rdbuf())) {
      throw UsageError(fmt::format("--keys @{}: cannot read the key script file", path));
    }
    script = contents.str();
  }
  try {
    return host::ParseKeyScript(script);
  } catch (const host::KeyScriptError& e) {
    throw UsageError(fmt::format("--keys: {}", e.what()));
  }
}

std::filesystem::path OutputPath(std::string_view option, const std::string& text) {
  const std::filesystem::path path(text);
  if (path.filename().empty()) {
    throw UsageError(fmt::format("{} {}: names a folder, not a file", option, text));
  }
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw UsageError(
        fmt::format("{} {}: the folder {} does not exist", option, text, folder.string()));
  }
  return path;
}

std::uint32_t ParseRate(const std::string& text) {
  std::uint32_t rate = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  if (error != std::errc() || end != text.data() + text.size() || rate < kLowestRate ||
      rate > kHighestRate) {
    throw UsageError(fmt::format("--rate {}: not a sample rate from {} to {} Hz", text, kLowestRate,
                                 kHighestRate));
  }
  return rate;
}

int ParseScale(const std::string& text) {
  int scale = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
  if (error != std::errc() || end != text.data() + text.size() || scale < 1 ||
      scale > kLargestScale) {
    throw UsageError(
        fmt::format("--scale {}: not a whole number from 1 to {}", text, kLargestScale));
  }
  return scale;
}

// FILE or FILE@WHEN, WHEN as in the key script: 2.5s, 300ms, p120.
host::ScreenshotRequest ParseScreenshot(const std::string& text) {
  host::ScreenshotRequest request;
  const std::size_t at = text.rfind('@');
  std::string file = text.substr(0, at);
  if (at != std::string::npos) {
    const std::string when = text.substr(at + 1);
    try {
      const host::KeyScript moment = host::ParseKeyScript(when + ":x");
      const host::ScriptedKey& key = moment.keys.at(0);
      request.when = key.when == host::ScriptedKey::When::Pass
                         ? host::ScreenshotRequest::When::Pass
                         : host::ScreenshotRequest::When::Time;
      request.at = key.at;
    } catch (const std::exception&) {
      throw UsageError(fmt::format(
          "--screenshot {}: '{}' is neither a pass (p120) nor a time (2.5s, 300ms)", text, when));
    }
  }
  request.file = OutputPath("--screenshot", file);
  return request;
}

std::filesystem::path FramesFolder(const std::string& text) {
  const std::filesystem::path folder(text);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error) &&
      !std::filesystem::create_directory(folder, error)) {
    throw UsageError(
        fmt::format("--frames {}: the folder cannot be made: {}", text, error.message()));
  }
  return folder;
}

const machine::OplCoreType* ParseOpl(const std::string& text) {
  if (const auto core = machine::OplCoreByName(text)) {
    return core;
  }
  std::string names;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    names += (names.empty() ? "" : ", ") + std::string(type.name);
  }
  throw UsageError(fmt::format("--opl {}: not an emulator core ({})", text, names));
}

host::RunOptions ToRunOptions(const CommandLine& line) {
  host::RunOptions options;
  if (!line.keys.empty()) {
    options.keys = ParseKeys(line.keys);
  }
  if (!line.seconds.empty()) {
    options.stop_time_ns = ParseSeconds(line.seconds);
  }
  if (!line.passes.empty()) {
    options.stop_pass = ParsePasses(line.passes);
  }
  if (!line.speed.empty()) {
    options.session.speed = ParseSpeed(line.speed);
  }
  if (!line.opl.empty()) {
    options.session.opl = ParseOpl(line.opl);
  }
  if (!line.rate.empty()) {
    options.session.recordings.rate = ParseRate(line.rate);
  }
  std::vector<std::pair<std::string_view, std::filesystem::path>> outputs;
  const auto output = [&outputs](std::string_view option, const std::string& text,
                                 std::optional<std::filesystem::path>& into) {
    if (text.empty()) {
      return;
    }
    into = OutputPath(option, text);
    std::error_code error;
    if (std::filesystem::exists(*into, error) && !std::filesystem::is_regular_file(*into, error)) {
      return;  // a device such as /dev/null takes any number of outputs
    }
    for (const auto& [other, path] : outputs) {
      if (std::filesystem::weakly_canonical(path) == std::filesystem::weakly_canonical(*into)) {
        throw UsageError(fmt::format("{} {}: the same file as {}", option, text, other));
      }
    }
    outputs.emplace_back(option, *into);
  };
  output("--audio", line.audio, options.session.recordings.audio);
  output("--vgm", line.vgm, options.session.recordings.vgm);
  output("--dro", line.dro, options.session.recordings.dro);
  output("--trace", line.trace, options.session.recordings.trace);
  output("--video", line.video, options.session.recordings.video);
  output("--record-keys", line.record_keys, options.session.record_keys);
  for (const std::string& screenshot : line.screenshots) {
    options.session.recordings.screenshots.push_back(ParseScreenshot(screenshot));
  }
  if (!line.scale.empty()) {
    options.session.recordings.scale = ParseScale(line.scale);
  }
  if (options.session.recordings.audio &&
      !host::AudioFileRecorder::FormatFor(*options.session.recordings.audio)) {
    throw UsageError(
        fmt::format("--audio {}: the name must end in .wav, .flac or .ogg", line.audio));
  }
  if (!line.frames.empty()) {
    options.session.recordings.frames = FramesFolder(line.frames);  // last: nothing fails after it
  }
  if (!options.stop_time_ns && !options.stop_pass && !options.keys.HasExitKey()) {
    options.stop_time_ns = kDefaultRunNs;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"A demonstration of the YM3812 (OPL2) FM chip on an emulated PC.", "fmnoise"};
  CommandLine line;
  app.add_flag("--window", line.window, "Run in a window with sound (the default with a display)");
  app.add_flag("--terminal", line.terminal, "Run in this terminal (the default without a display)");
  app.add_flag("--headless", line.headless, "Run without window or terminal, as fast as possible");
  app.add_flag("--fullscreen", line.fullscreen, "Start the window full screen");
  app.add_option("--seconds", line.seconds, "Press Esc at this virtual time (seconds)");
  app.add_option("--passes", line.passes, "Press Esc before this main-loop pass reads its key");
  app.add_option("--keys", line.keys, "Key script WHEN:KEY,... (p12:K,2.5s:Enter) or @FILE");
  app.add_option("--speed", line.speed, "Run the emulated PC this many times faster (default 1)");
  app.add_option("--opl", line.opl, "FM emulator core: nuked (default), mame, woody");
  app.add_option("--rate", line.rate, "Host audio sample rate in Hz (default 48000)");
  app.add_flag("--mute", line.mute, "No sound from the audio device; recordings still work");
  app.add_option("--audio", line.audio, "Record the sound to FILE (.wav, .flac or .ogg)");
  app.add_option("--vgm", line.vgm, "Record every FM register write to FILE as VGM");
  app.add_option("--dro", line.dro, "Record the FM register writes to FILE as DOSBox DRO");
  app.add_option("--trace", line.trace, "Write the machine trace to FILE");
  app.add_option("--record-keys", line.record_keys,
                 "Write the run's keys to FILE as a key script that --keys @FILE replays");
  app.add_option("--screenshot", line.screenshots,
                 "PNG of the screen at FILE@WHEN (2.5s, p120), or at the final key wait");
  app.add_option("--frames", line.frames, "Every frame as DIR/frame-000000.png");
  app.add_option("--video", line.video, "Record picture and sound to FILE (MP4, needs ffmpeg)");
  app.add_option("--scale", line.scale, "Picture files on a canvas of N x 320x240 (default 4)");
  app.set_version_flag("--version", std::string(host::kVersionText));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    fmt::print(stderr, "fmnoise: {}\n", e.what());
    return host::kExitUsage;
  }

  host::RunOptions options;
  try {
    options = ToRunOptions(line);
  } catch (const UsageError& e) {
    fmt::print(stderr, "fmnoise: {}\n", e.what());
    return host::kExitUsage;
  }
  if (line.window + line.terminal + line.headless > 1) {
    fmt::print(stderr, "fmnoise: --window, --terminal and --headless: choose one front end\n");
    return host::kExitUsage;
  }
  if (options.session.recordings.video && !host::FfmpegAvailable()) {
    fmt::print(stderr, "fmnoise: --video needs the ffmpeg program, which is not installed\n");
    return host::kExitFailure;
  }
  // The window where a display can be opened, else the terminal, else headless.
  enum class FrontEnd { Window, Terminal, Headless };
  FrontEnd front_end = FrontEnd::Headless;
  if (line.window || (!line.terminal && !line.headless && host::WindowAvailable())) {
    front_end = FrontEnd::Window;
  } else if (line.terminal || (!line.headless && host::TerminalAvailable())) {
    front_end = FrontEnd::Terminal;
  }
  if (front_end != FrontEnd::Headless && !line.keys.empty()) {
    fmt::print(stderr, "fmnoise: --keys: a key script drives headless runs (add --headless)\n");
    return host::kExitUsage;
  }
  // An interactive run ends when a person says so; --seconds and --passes only if given.
  host::LiveOptions live{options.session,
                         line.seconds.empty() ? std::nullopt : options.stop_time_ns,
                         options.stop_pass, line.mute};
  if (front_end == FrontEnd::Window) {
    host::WindowOptions window{live};
    window.fullscreen = line.fullscreen;
    if (!line.scale.empty()) {
      window.scale = options.session.recordings.scale;
    }
    return host::RunWindow(window);
  }
  if (front_end == FrontEnd::Terminal) {
    return host::RunTerminal(live);
  }
  return host::RunHeadless(options);
}
