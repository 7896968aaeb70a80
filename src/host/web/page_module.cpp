// The module's entry points, called by the page (web/page.js): the API's headless run, the live
// play and what the person does to it, and the live run's state.
#include <emscripten.h>

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "host/inspector/field_legend.h"
#include "host/run/run_plan.h"
#include "host/web/page_keys.h"
#include "host/web/page_play.h"
#include "host/web/page_run.h"
#include "machine/opl_core.h"
#include "machine/video.h"

namespace {

std::optional<host::PageRunResult> run_result;
std::string run_error;
std::unique_ptr<host::PagePlay> play;

// A number the page leaves out comes as NaN.
std::optional<double> Given(double number) {
  return std::isnan(number) ? std::nullopt : std::optional<double>(number);
}

// What a key press is to the page.
enum KeyMeaning : int {
  kNotOurs = 0,      // the browser may have it
  kPcKey = 1,        // a key of the PC's keyboard
  kFirstHotkey = 2,  // kFirstHotkey + a PageHotkey
};

// The outputs of the last run, as bytes: 0 the final text screen, 1 the trace, 2 the WAV file.
const std::string& RunOutput(int which) {
  return which == 0 ? run_result->screen : which == 1 ? run_result->trace : run_result->wav;
}

}  // namespace

extern "C" {

// A headless run: the exit status, or -1 when the options are wrong (fmnoise_run_error says why).
EMSCRIPTEN_KEEPALIVE int fmnoise_run(const char* seconds, double passes, double speed,
                                     const char* opl, const char* keys, int trace, int audio) {
  run_result.reset();
  run_error.clear();
  try {
    run_result =
        host::RunInPage({seconds, Given(passes), Given(speed), opl, keys, trace != 0, audio != 0});
    return run_result->status;
  } catch (const std::exception& e) {
    run_error = e.what();
    return -1;
  }
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_run_error() {
  return run_error.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_run_output(int which) {
  return RunOutput(which).data();
}
EMSCRIPTEN_KEEPALIVE int fmnoise_run_output_size(int which) {
  return static_cast<int>(RunOutput(which).size());
}

// The live play's sound rate (the host audio rate of a run).
EMSCRIPTEN_KEEPALIVE int fmnoise_sound_rate() {
  return static_cast<int>(host::kDefaultRate);
}

// The FM cores, the default first: names and descriptions (NUL-terminated in the table).
EMSCRIPTEN_KEEPALIVE int fmnoise_core_count() {
  return static_cast<int>(machine::OplCoreTypes().size());
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_core_name(int index) {
  return machine::OplCoreTypes()[index].name.data();
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_core_description(int index) {
  return machine::OplCoreTypes()[index].description.data();
}

// The inspector's legend, for the page to show a name's meaning and unit on hover or tap: each
// entry's name as the panel shows it, its words (those of --inspect) and its unit ("" for
// none), NUL-terminated in the table.
EMSCRIPTEN_KEEPALIVE int fmnoise_legend_count() {
  return static_cast<int>(host::inspector::Legend().size());
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_legend_name(int index) {
  return host::inspector::Legend()[index].name.data();
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_legend_words(int index) {
  return host::inspector::Legend()[index].words.data();
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_legend_unit(int index) {
  return host::inspector::Legend()[index].unit.data();
}

// The live play on that core, to its end (it yields to the browser): the exit status, or -1 for
// a core that is not one.
EMSCRIPTEN_KEEPALIVE int fmnoise_play(const char* opl) {
  const machine::OplCoreType* core = machine::OplCoreByName(opl);
  if (core == nullptr) {
    return -1;
  }
  play = std::make_unique<host::PagePlay>(*core);
  return play->Run();
}

EMSCRIPTEN_KEEPALIVE int fmnoise_key(const char* key, const char* code, int ctrl, int alt,
                                     int shift, int alt_graph) {
  const host::PageKeyEvent event{key, code, ctrl != 0, alt != 0, shift != 0, alt_graph != 0};
  if (const auto hotkey = host::HotkeyFor(event)) {
    return kFirstHotkey + static_cast<int>(*hotkey);
  }
  const auto bios_key = host::KeyFor(event);
  if (!bios_key) {
    return kNotOurs;
  }
  if (play) {
    play->Type(*bios_key);
  }
  return kPcKey;
}
EMSCRIPTEN_KEEPALIVE void fmnoise_screenshot() {
  if (play) {
    play->SaveScreenshot();
  }
}
EMSCRIPTEN_KEEPALIVE void fmnoise_toggle_recording(const char* option) {
  if (play) {
    play->ToggleRecording(option);
  }
}
EMSCRIPTEN_KEEPALIVE void fmnoise_set_paused(int paused) {
  if (play) {
    play->SetPaused(paused != 0);
  }
}
EMSCRIPTEN_KEEPALIVE void fmnoise_switch_off() {
  if (play) {
    play->SwitchOff();
  }
}

// The live run's state: that of the last one when none is going, of a PC just switched on
// before the first.
EMSCRIPTEN_KEEPALIVE double fmnoise_virtual_seconds() {
  return play ? static_cast<double>(play->pc().clock().now_ns()) / 1e9 : 0.0;
}
EMSCRIPTEN_KEEPALIVE double fmnoise_passes() {
  return play ? static_cast<double>(play->pc().key_polls()) : 0.0;
}
EMSCRIPTEN_KEEPALIVE int fmnoise_mode() {
  return play ? play->pc().video().mode() : machine::kModeText80Colour;
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_keys() {
  static std::string keys;
  keys = play ? play->keys() : std::string();
  return keys.c_str();
}

}  // extern "C"
