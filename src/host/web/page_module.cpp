// The module's entry points, called by the page (web/page.js): the API's headless run, the live
// play and what the person does to it, and the live run's state.
#include <emscripten.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/inspector/field_legend.h"
#include "host/inspector/panel.h"
#include "host/plan/key_script_syntax.h"
#include "host/run/run_plan.h"
#include "host/web/page_keys.h"
#include "host/web/page_play.h"
#include "host/web/page_run.h"
#include "machine/opl_core.h"
#include "machine/video.h"

namespace {

std::vector<host::PageField> run_fields;
std::optional<host::PageRunResult> run_result;
std::string run_error;
std::unique_ptr<host::PagePlay> play;
std::string play_fragment;  // the link's fragment that the play plays
// Whether the visitor's browser asks for reduced motion (every flash shown softened).
bool reduced_motion = false;
// What the link of the page plays, as fmnoise_link_summary last made it.
host::LinkSummary link_summary;

// What a key press is to the page.
enum KeyMeaning : int {
  kNotOurs = 0,      // the browser may have it
  kPcKey = 1,        // a key of the PC's keyboard
  kFirstHotkey = 2,  // kFirstHotkey + the hotkey's place in host::kPageHotkeyActions
};

// The outputs of the last run, as bytes: 0 the final text screen, 1 the trace, 2 the WAV file.
const std::string& RunOutput(int which) {
  return which == 0 ? run_result->screen : which == 1 ? run_result->trace : run_result->wav;
}

}  // namespace

extern "C" {

// A headless run of the fields given since the last run, one call a field: the exit status,
// or -1 when they are wrong (fmnoise_run_error says why). Each name and value comes with its
// length in bytes, so that a NUL in it is refused, not taken for its end; kind is a
// host::PageField::Kind.
EMSCRIPTEN_KEEPALIVE void fmnoise_run_field(const char* name, int name_size, int kind,
                                            const char* value, int value_size) {
  run_fields.push_back({std::string(name, static_cast<std::size_t>(name_size)),
                        std::string(value, static_cast<std::size_t>(value_size)),
                        static_cast<host::PageField::Kind>(kind)});
}
EMSCRIPTEN_KEEPALIVE int fmnoise_run() {
  run_result.reset();
  run_error.clear();
  const std::vector<host::PageField> fields = std::move(run_fields);
  run_fields.clear();
  try {
    run_result = host::RunInPage(fields);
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

// Where the picture and the inspector's panel lie in the page's box of width x height CSS
// pixels, each of the panel's pixels `pixel` of them (page_play.h); the page is told through
// its panelPlaced, now and whenever the play moves them.
EMSCRIPTEN_KEEPALIVE void fmnoise_place_panel(int width, int height, double pixel) {
  host::ShowPlaced(
      play ? play->PlacePanel(width, height, pixel)
           : host::ArrangePagePanel(host::inspector::InUse({}, host::inspector::PanelNames::None),
                                    width, height, pixel));
}

// A link's fragment ("core=mame&speed=2&keys=1s:K"): what is wrong with it, one line, or
// nothing; and the core it plays on.
EMSCRIPTEN_KEEPALIVE const char* fmnoise_check_link(const char* fragment) {
  static std::string error;
  try {
    host::LinkPlan(fragment);
    error.clear();
  } catch (const std::exception& e) {
    error = e.what();
  }
  return error.c_str();
}
// What a link plays, said before it starts (host::SummaryOf): fmnoise_link_summary makes it for a
// link that fmnoise_check_link took and gives its first line; fmnoise_link_flashes gives the
// line on its flashes, or "".
EMSCRIPTEN_KEEPALIVE const char* fmnoise_link_summary(const char* fragment) {
  link_summary = host::SummaryOf(fragment);
  return link_summary.plays.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_link_flashes() {
  return link_summary.flashes.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* fmnoise_link_core(const char* fragment) {
  return host::LinkPlan(fragment).opl->name.data();
}

// The live play of a link's run (the page's own link holds just the core chosen), to its end
// (it yields to the browser): the exit status, or -1 for a link that is not one.
EMSCRIPTEN_KEEPALIVE int fmnoise_play(const char* fragment) {
  try {
    play = std::make_unique<host::PagePlay>(host::LinkPlan(fragment), reduced_motion);
    play_fragment = fragment;
  } catch (const std::exception&) {
    return -1;
  }
  return play->Run();
}
// The fragment of the link of the play, with the keys it has been given so far.
EMSCRIPTEN_KEEPALIVE const char* fmnoise_play_link() {
  static std::string link;
  link = play ? host::LinkOf(play_fragment, play->keys()) : std::string();
  return link.c_str();
}

EMSCRIPTEN_KEEPALIVE int fmnoise_key(const char* key, const char* code, int ctrl, int alt,
                                     int shift, int alt_graph, int num_lock) {
  const host::PageKeyEvent event{key,        code,           ctrl != 0,    alt != 0,
                                 shift != 0, alt_graph != 0, num_lock != 0};
  if (const auto press = host::KeyPressOf(event)) {
    if (const auto hotkey = host::HotkeyFor(*press, host::LiveFrontEnd::Page)) {
      for (std::size_t i = 0; i < std::size(host::kPageHotkeyActions); ++i) {
        if (host::kPageHotkeyActions[i].hotkey == *hotkey) {
          return kFirstHotkey + static_cast<int>(i);
        }
      }
    }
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
// An on-screen key, by its name in a key script ("K", "Esc"): whether it is one.
EMSCRIPTEN_KEEPALIVE int fmnoise_type_key(const char* name) {
  const auto bios_key = host::ScriptKey(name);
  if (bios_key && play) {
    play->Type(*bios_key);
  }
  return bios_key ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void fmnoise_screenshot() {
  if (play) {
    play->SaveScreenshot();
  }
}
// The output by its host::OutputKind.
EMSCRIPTEN_KEEPALIVE void fmnoise_toggle_recording(int output) {
  if (play) {
    play->ToggleRecording(static_cast<host::OutputKind>(output));
  }
}
EMSCRIPTEN_KEEPALIVE void fmnoise_set_paused(int paused) {
  if (play) {
    play->SetPaused(paused != 0);
  }
}
// The browser's prefers-reduced-motion, now and whenever it changes.
EMSCRIPTEN_KEEPALIVE void fmnoise_set_reduced_motion(int reduced) {
  reduced_motion = reduced != 0;
  if (play) {
    play->SetReducedMotion(reduced_motion);
  }
}
EMSCRIPTEN_KEEPALIVE void fmnoise_toggle_panel() {
  if (play) {
    play->TogglePanel();
  }
}
EMSCRIPTEN_KEEPALIVE int fmnoise_panel_shown() {
  return play && play->panel_shown() ? 1 : 0;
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
