// The inspector's panel: painted a frame at a time it ends as painted at once, its changed boxes
// hold every change, the window redraws only them, and picture files carry it beside the
// unchanged 4:3 canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "host/inspector/chip_model.h"
#include "host/inspector/envelope.h"
#include "host/inspector/field_legend.h"
#include "host/inspector/panel.h"
#include "host/window/window_picture.h"
#include "machine/opl2.h"
#include "png_reader.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using host::inspector::ChipModel;
using host::inspector::PanelPainter;

constexpr std::uint32_t kRate = 48'000;
constexpr std::uint64_t kFrameNs = 14'268'000;  // about a VGA frame

// A run of the model: writes to a few registers and noisy sound, frame after frame.
struct Script {
  std::mt19937 random{11};
  std::uint64_t now_ns = 0;

  void Frame(ChipModel& model) {
    for (int write = 0; write < 8; ++write) {
      const auto reg = static_cast<std::uint8_t>(write % 3 == 0 ? 0xA0 : 0xB0 + random() % 2);
      model.RegisterWritten(now_ns + write * 1000, reg, static_cast<std::uint8_t>(random()));
    }
    if (now_ns / kFrameNs % 40 == 5) {
      model.RegisterWritten(now_ns + 9000, 0x43, static_cast<std::uint8_t>(random() % 64));
    }
    std::vector<std::int16_t> sound(kRate * kFrameNs / 1'000'000'000);
    for (auto& sample : sound) {
      sample = static_cast<std::int16_t>(static_cast<int>(random() % 20000) - 10000);
    }
    model.Hear(sound);
    now_ns += kFrameNs;
  }
};

host::Picture Apply(host::Picture before, const host::Picture& after,
                    const std::vector<host::PixelBox>& boxes) {
  for (const host::PixelBox& box : boxes) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) {
        for (int c = 0; c < 3; ++c) {
          const std::size_t at = (std::size_t(y) * after.width + x) * 3 + c;
          before.rgb[at] = after.rgb[at];
        }
      }
    }
  }
  return before;
}

TEST(Panel, PaintedFrameByFrameItEndsAsPaintedAtOnceAndItsBoxesHoldEveryChange) {
  Script script;
  ChipModel model(kRate);
  PanelPainter every_frame;
  host::Picture seen = every_frame.picture();
  for (int frame = 0; frame < 300; ++frame) {
    script.Frame(model);
    const auto changed = every_frame.Paint(model, script.now_ns);
    seen = Apply(seen, every_frame.picture(), changed);
    ASSERT_EQ(seen, every_frame.picture()) << "frame " << frame;
  }
  PanelPainter at_once;
  at_once.Paint(model, script.now_ns);
  EXPECT_EQ(at_once.picture(), every_frame.picture());
  // A second paint at the same moment changes nothing.
  EXPECT_TRUE(every_frame.Paint(model, script.now_ns).empty());
  // Half a second on, every glow has faded: the cells change again.
  EXPECT_FALSE(every_frame.Paint(model, script.now_ns + host::inspector::kWriteGlowNs).empty());
}

// The window redraws only the panel's changed boxes, and ends as a whole redraw would. The
// picture is never lower than it was without the panel (the least height; 0: as the window
// fits it): the panel stands beside it where there is room, at a whole zoom or smaller (filtered)
// in a small window, below it where there is room for that, and over its lower right where
// there is room for neither.
TEST(Panel, TheWindowPlacesThePanelKeepingThePictureAndRedrawsOnlyItsChangedBoxes) {
  using host::PanelPlace;
  Script script;
  ChipModel model(kRate);
  PanelPainter painter;
  const host::Picture white{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0xFF)};
  const struct {
    int width, height, least;
    PanelPlace place;
    host::PixelBox picture, panel;
  } cases[] = {
      {2280, 720, 0, PanelPlace::Beside, {200, 0, 960, 720}, {1160, 0, 920, 720}},
      {3400, 1000, 0, PanelPlace::Beside, {573, 0, 1333, 1000}, {1906, 140, 920, 720}},
      {3760, 1440, 0, PanelPlace::Beside, {0, 0, 1920, 1440}, {1920, 0, 1840, 1440}},
      {627, 240, 0, PanelPlace::Beside, {0, 0, 320, 240}, {320, 0, 307, 240}},
      {3000, 600, 0, PanelPlace::Beside, {716, 0, 800, 600}, {1516, 0, 767, 600}},
      {1000, 1440, 720, PanelPlace::Below, {20, 0, 960, 720}, {40, 720, 920, 720}},
      {1280, 1024, 720, PanelPlace::Over, {0, 0, 960, 720}, {360, 304, 920, 720}},
      {1000, 700, 0, PanelPlace::Over, {33, 0, 933, 700}, {105, 0, 895, 700}},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    host::WindowPicture window;
    window.Resize(c.width, c.height);
    window.PlacePanel(true, host::inspector::kPanelWidth, host::inspector::kPanelHeight, c.least);
    EXPECT_EQ(window.panel_place(), c.place) << name;
    EXPECT_EQ(window.picture_area(), c.picture) << name;
    EXPECT_EQ(window.panel_area(), c.panel) << name;
    window.Show(white);
    window.ShowPanel(painter.picture(), {});
    for (int frame = 0; frame < 30; ++frame) {
      script.Frame(model);
      const auto changed = painter.Paint(model, script.now_ns);
      window.ShowPanel(painter.picture(), changed);
    }
    // A new picture over which the panel stands.
    window.Show(host::Picture{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0x80)});
    window.Show(white);
    host::WindowPicture whole;
    whole.Resize(c.width, c.height);
    whole.PlacePanel(true, host::inspector::kPanelWidth, host::inspector::kPanelHeight, c.least);
    whole.Show(white);
    whole.ShowPanel(painter.picture(), {});
    const std::uint32_t* pixels = window.pixels();
    ASSERT_TRUE(std::equal(pixels, pixels + std::size_t(c.width) * c.height, whole.pixels()))
        << name;
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * c.width + x]; };
    const auto inside = [](const host::PixelBox& box, int x, int y) {
      return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
    };
    constexpr std::uint32_t kPanelBackground = 0x101018;
    for (int y = 0; y < c.height; y += 7) {
      for (int x = 0; x < c.width; x += 7) {
        if (inside(c.panel, x, y)) {
          continue;
        }
        if (inside(c.picture, x, y)) {
          ASSERT_EQ(at(x, y), 0xFFFFFFu) << c.width << "x" << c.height << " at " << x << "," << y;
        } else {
          ASSERT_EQ(at(x, y), 0u) << c.width << "x" << c.height << " at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(at(c.panel.x, c.panel.y), kPanelBackground) << c.width << "x" << c.height;
    EXPECT_EQ(at(c.panel.x + c.panel.width - 1, c.panel.y + c.panel.height - 1), kPanelBackground)
        << c.width << "x" << c.height;
  }
}

TEST(Panel, PictureFilesCarryThePanelBesideTheUnchangedCanvas) {
  const auto folder = testing_support::TestFolder("panel-files");
  const std::vector<std::string> run = {"--headless", "--seconds", "2", "--keys",
                                        "1s:K",       "--scale",   "3"};
  auto with = run;
  with.insert(with.end(), {"--inspector", "--screenshot", (folder / "with.png@1.5s").string(),
                           "--frames", (folder / "frames").string()});
  auto without = run;
  without.insert(without.end(), {"--screenshot", (folder / "without.png@1.5s").string()});
  ASSERT_EQ(testing_support::RunFmnoise(with, folder).status, 0);
  ASSERT_EQ(testing_support::RunFmnoise(without, folder).status, 0);
  const auto panel = testing_support::ReadPng(folder / "with.png");
  const auto plain = testing_support::ReadPng(folder / "without.png");
  ASSERT_TRUE(panel && plain);
  ASSERT_EQ(plain->width, 960);
  ASSERT_EQ(panel->width, 960 + host::inspector::kPanelWidth);  // at scale 3 the panel is 1:1
  ASSERT_EQ(panel->height, 720);
  for (int y = 0; y < 720; ++y) {
    ASSERT_TRUE(std::equal(&plain->rgb[std::size_t(y) * 960 * 3],
                           &plain->rgb[std::size_t(y + 1) * 960 * 3],
                           &panel->rgb[std::size_t(y) * panel->width * 3]))
        << "row " << y;
  }
  // The frame at 1.5 s is the screenshot's.
  const auto frame = testing_support::ReadPng(folder / "frames" / "frame-000105.png");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, panel->width);
  std::filesystem::remove_all(folder);
}

// Every name the panel shows, in its headings and as a value, has a legend entry: a word of a
// line is a name once its digits and signs are taken off, unless it is an ordinary word (four
// lower-case letters or more) or a number in hex.
TEST(Panel, EveryNameItShowsHasALegendEntry) {
  ChipModel model(kRate);
  // Every drum, both connections, every waveform (shown only with WSE), deep depths.
  const std::pair<std::uint8_t, std::uint8_t> writes[] = {
      {0x01, 0x20}, {0xBD, 0xFF}, {0xC0, 0x01}, {0xC1, 0x00}, {0xE0, 0x01}, {0xE1, 0x02},
      {0xE2, 0x03}, {0xE3, 0x00}, {0xB0, 0x31}, {0x08, 0xC0}, {0x20, 0xF0}, {0x21, 0x00},
  };
  std::uint64_t now_ns = 0;
  for (const auto& [reg, value] : writes) {
    model.RegisterWritten(now_ns += 1000, reg, value);
  }
  PanelPainter painter;
  painter.Paint(model, now_ns);
  std::set<std::string> shown;
  for (const std::string& line : painter.lines()) {
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      const auto is_part = [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '/';
      };
      // "BD0" -> "BD", "0m" -> "m", "x0.5" and "-27.9" -> nothing, "output," -> "output".
      std::string name;
      for (const char c : word) {
        if (is_part(c)) {
          name += c;
        }
      }
      if (word.starts_with('x') && word.size() > 1 &&
          std::isdigit(static_cast<unsigned char>(word[1]))) {
        continue;
      }
      const bool ordinary = name.size() >= 4 && std::all_of(name.begin(), name.end(), [](char c) {
                              return std::islower(static_cast<unsigned char>(c));
                            });
      // A register or operator number ("0A", "BD"'s register is its name too), a column of
      // the grid's header.
      const bool hex = std::all_of(word.begin(), word.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) &&
               !std::islower(static_cast<unsigned char>(c));
      });
      const bool number =
          hex && (word.size() == 1 || std::any_of(word.begin(), word.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                  }));
      if (!name.empty() && !ordinary && !number) {
        shown.insert(name);
      }
    }
  }
  for (const char* expected :
       {"WSE", "CSM", "SEL", "DAM", "DVB", "RYT", "HH",  "TOM", "FNUM", "KON",
        "w/s", "add", "FM",  "m",   "c",   "abs", "qtr", "AR",  "RR",   "ENV"}) {
    EXPECT_TRUE(shown.contains(expected)) << "the panel no longer shows " << expected;
  }
  for (const std::string& name : shown) {
    EXPECT_NE(host::inspector::LegendFor(name), nullptr) << "no legend entry for " << name;
  }
}

// The strip of a run keyed at known times: each write to voice 0 is a point in the column of
// its virtual time, at the row of the frequency the register file decodes to after it; the
// columns of the writes that key the voice on are marked, and no others.
TEST(Panel, TheFrequencyStripShowsEachWriteAndTheImpactsWhereTheTracePutsThem) {
  namespace layout = host::inspector::panel_layout;
  namespace opl2 = machine::opl2;
  const auto folder = testing_support::TestFolder("panel-strip");
  const auto result = testing_support::RunFmnoise(
      {"--headless", "--seconds", "6", "--keys", "1s:K,1.5s:K,2s:K,3s:K", "--scale", "3",
       "--inspector", "--screenshot", (folder / "panel.png@5.5s").string(), "--trace",
       (folder / "trace.txt").string()},
      folder);
  ASSERT_EQ(result.status, 0) << result.err;
  const auto picture = testing_support::ReadPng(folder / "panel.png");
  ASSERT_TRUE(picture);
  const int left = picture->width - host::inspector::kPanelWidth;  // the panel at 1:1
  const auto at = [&](int x, int y) { return testing_support::PixelAt(*picture, left + x, y); };
  const auto colour = [](host::inspector::Rgb c) {
    return testing_support::Colour{c.red, c.green, c.blue};
  };
  // The cursor: the one column white from top to bottom.
  int cursor = -1;
  for (int x = layout::kStrip.x; x < layout::kStrip.x + layout::kStrip.width; ++x) {
    if (at(x, layout::kStrip.y) == (testing_support::Colour{0xFF, 0xFF, 0xFF})) {
      cursor = x - layout::kStrip.x;
    }
  }
  ASSERT_GE(cursor, 0);
  // The column of the picture's moment (5.5 s, give or take a frame) that falls there.
  std::uint64_t now_column = 5'500'000'000 / layout::kStripColumnNs - 3;
  while (now_column % layout::kStrip.width != static_cast<std::uint64_t>(cursor)) {
    ++now_column;
  }
  const std::uint64_t first_column = now_column - (layout::kStrip.width - 1);

  // The writes of the trace: the register port then the data port.
  std::map<int, std::set<int>> expected_rows;  // by column
  std::set<int> impact_columns;
  host::inspector::RegisterFile registers{};
  bool keyed = false;
  int reg = 0;
  for (const auto& event :
       testing_support::ParseTrace(testing_support::ReadFile(folder / "trace.txt"))) {
    unsigned port = 0;
    unsigned value = 0;
    if (std::sscanf(event.text.c_str(), "out %x %x", &port, &value) != 2) {
      continue;
    }
    if (port == 0x388) {
      reg = static_cast<int>(value);
      continue;
    }
    if (port != 0x389) {
      continue;
    }
    registers[reg] = static_cast<std::uint8_t>(value);
    const std::uint64_t column = event.time_ns / layout::kStripColumnNs;
    if ((reg != 0xA0 && reg != 0xB0) || column < first_column || column >= now_column) {
      keyed = opl2::KeyIsOn(registers[0xB0]);
      continue;
    }
    const int fnum = opl2::Fnum(registers[0xA0], registers[0xB0]);
    const double hz = opl2::VoiceFrequencyHz(fnum, opl2::Block(registers[0xB0]));
    const int x = layout::StripX(event.time_ns) - layout::kStrip.x;
    expected_rows[x].insert(layout::StripY(hz));
    if (opl2::KeyIsOn(registers[0xB0]) && !keyed) {
      impact_columns.insert(x);
    }
    keyed = opl2::KeyIsOn(registers[0xB0]);
  }
  ASSERT_GE(impact_columns.size(), 2u) << "the keys should have made impacts";
  ASSERT_GT(expected_rows.size(), 200u);
  for (int x = 0; x < layout::kStrip.width; ++x) {
    if (x == cursor) {
      continue;
    }
    std::set<int> rows;
    bool marked = false;
    for (int y = layout::kStrip.y; y < layout::kStrip.y + layout::kStrip.height; ++y) {
      const auto pixel = at(layout::kStrip.x + x, y);
      if (pixel == colour(layout::kStripPoint)) {
        rows.insert(y);
      }
      marked |= pixel == colour(layout::kStripImpact);
    }
    EXPECT_EQ(rows, expected_rows[x]) << "column " << x;
    EXPECT_EQ(marked, impact_columns.contains(x)) << "column " << x;
  }
  std::filesystem::remove_all(folder);
}

// The envelope's times are the manual's: the attack from 0 to 100 % and the whole 96 dB fall,
// at 4 * R plus the key's offset (its key scale number, or a quarter of it without KSR).
TEST(Panel, AnEnvelopeTakesTheTimesOfTheChipsRateTables) {
  using host::inspector::Envelope;
  const struct {
    int attack_rate, fall_rate, offset;
    std::optional<double> attack_ms, fall_ms;
  } cases[] = {
      {1, 1, 0, 2826.24, 39280.64},  // the slowest rates
      {7, 2, 0, 2826.24 / 64, 39280.64 / 2},
      {4, 4, 3, 1597.44 / 8, 22446.08 / 8},  // rate 19
      {14, 14, 3, 1597.44 / 8192, 22446.08 / 8192},
      {15, 15, 0, 0.0, 2.3975},  // the attack at once, the fall at its fastest
      {15, 15, 15, 0.0, 2.3975},
      {0, 0, 15, std::nullopt, std::nullopt},  // rate 0 never moves, whatever the key
  };
  for (const auto& c : cases) {
    const Envelope envelope{c.attack_rate, 0, 0, 0, true, c.offset};
    const auto attack = envelope.AttackMs();
    const auto fall = envelope.FallMs(c.fall_rate);
    ASSERT_EQ(attack.has_value(), c.attack_ms.has_value()) << c.attack_rate;
    ASSERT_EQ(fall.has_value(), c.fall_ms.has_value()) << c.fall_rate;
    if (attack) {
      EXPECT_NEAR(*attack, *c.attack_ms, 1e-3) << c.attack_rate << " +" << c.offset;
      EXPECT_NEAR(*fall, *c.fall_ms, 1e-3) << c.fall_rate << " +" << c.offset;
    }
  }
  // The key's offset: block 5 and F-number bit 9 make key scale number 11; bit 8 counts with
  // SEL instead.
  host::inspector::RegisterFile registers{};
  registers[0xB0] = 5 << 2 | 0x02;  // F-number 0x200
  registers[0x20] = 0x10;           // operator 00, KSR
  EXPECT_EQ(host::inspector::EnvelopeOf(registers, 0).rate_offset, 11);
  EXPECT_EQ(host::inspector::EnvelopeOf(registers, 3).rate_offset, 11 / 4);  // 03: no KSR
  registers[0x08] = 0x40;
  EXPECT_EQ(host::inspector::EnvelopeOf(registers, 0).rate_offset, 10);
}

// An operator's drawn envelope follows AR, DR, SL and RR through attack, decay, sustain and
// release to within a row of the drawing, and its dot marks the present.
TEST(Panel, AnOperatorsEnvelopeCurveFollowsItsRates) {
  namespace layout = host::inspector::panel_layout;
  ChipModel model(kRate);
  // Operator 03 (voice 0's carrier): AR 9, DR 5, SL 6 (18 dB), RR 7, EGT 1; the key on at
  // 0.1 s, off at 1.3 s; the panel at 1.7 s.
  const std::uint64_t on_ns = 100'000'000;
  const std::uint64_t off_ns = 1'300'000'000;
  model.RegisterWritten(1000, 0x23, 0x20);
  model.RegisterWritten(2000, 0x63, 0x95);
  model.RegisterWritten(3000, 0x83, 0x67);
  model.RegisterWritten(on_ns, 0xB0, 0x20);
  model.RegisterWritten(off_ns, 0xB0, 0x00);
  PanelPainter painter;
  painter.Paint(model, 1'700'000'000);
  const host::inspector::Envelope envelope{9, 5, 18, 7, true, 0};
  const int op = 3;  // the fourth operator: offset 03
  const host::PixelBox box = layout::EnvelopeBox(op);
  const host::Picture& panel = painter.picture();
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &panel.rgb[(std::size_t(y) * panel.width + x) * 3];
    return host::inspector::Rgb{p[0], p[1], p[2]};
  };
  const double released_ms = (off_ns - on_ns) / 1e6;
  std::set<int> levels;
  for (int x = 0; x < box.width; ++x) {
    const double ms = (x + 0.5) * layout::kEnvelopeSpanMs / box.width;
    const double db = std::min(envelope.AttenuationDb(ms, released_ms), layout::kEnvelopeFloorDb);
    const double row = db / layout::kEnvelopeFloorDb * (box.height - 1);
    levels.insert(static_cast<int>(std::lround(row)));
    bool near = false;
    for (int y = box.y; y < box.y + box.height; ++y) {
      const host::inspector::Rgb ink = pixel(box.x + x, y);
      if (ink == layout::kEnvelopeCurve || ink == host::inspector::Rgb{0xFF, 0xB0, 0x00}) {
        near |= std::abs(y - box.y - row) <= 1.0;
      }
    }
    EXPECT_TRUE(near) << "column " << x << ": " << db << " dB at " << ms << " ms";
  }
  EXPECT_GE(levels.size(), 4u) << "attack, decay, sustain and release should show";
  // The sustain level: 18 dB of the 48 shown, held from the decay's end to the release.
  const double sustain_row = 18.0 / layout::kEnvelopeFloorDb * (box.height - 1);
  const int held_x = static_cast<int>(1000.0 / layout::kEnvelopeSpanMs * box.width);
  EXPECT_EQ(pixel(box.x + held_x, box.y + static_cast<int>(std::lround(sustain_row))),
            layout::kEnvelopeCurve);
  // The dot: 1.6 s after the key went on.
  const int now_x = static_cast<int>(1600.0 / layout::kEnvelopeSpanMs * box.width);
  bool dot = false;
  for (int y = box.y; y < box.y + box.height; ++y) {
    dot |= pixel(box.x + now_x, y) == host::inspector::Rgb{0xFF, 0xB0, 0x00};
  }
  EXPECT_TRUE(dot);
}

}  // namespace
