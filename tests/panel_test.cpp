// The inspector's panel: painted a frame at a time it ends as painted at once, its changed boxes
// hold every change, it lays itself out for the room it is given without drawing outside its
// sections, it shares a room with the picture without covering it, the window redraws only
// its changed boxes, and picture files carry it beside the unchanged 4:3 canvas.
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
#include "host/inspector/panel_arrangement.h"
#include "host/inspector/panel_layout.h"
#include "host/window/window_picture.h"
#include "machine/opl2.h"
#include "png_reader.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using host::inspector::ChipModel;
using host::inspector::PanelContents;
using host::inspector::PanelNames;
using host::inspector::PanelPainter;
using host::inspector::Section;

constexpr std::uint32_t kRate = 48'000;
constexpr std::uint64_t kFrameNs = 14'268'000;  // about a VGA frame

// A run of the model: voice 0's operators set, then writes to its frequency and key and noisy
// sound, frame after frame, now and then to an operator of its own.
struct Script {
  std::mt19937 random{11};
  std::uint64_t now_ns = 0;

  void Frame(ChipModel& model) {
    if (now_ns == 0) {
      for (const auto& [reg, value] : {std::pair{0x20, 0x07},
                                       {0x60, 0x72},
                                       {0x63, 0x72},
                                       {0x80, 0x22},
                                       {0x83, 0x22},
                                       {0xE3, 0x03},
                                       {0xC0, 0x0F}}) {
        model.RegisterWritten(now_ns += 100, static_cast<std::uint8_t>(reg),
                              static_cast<std::uint8_t>(value));
      }
    }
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

// The file's panel and a live one, which lays itself out anew when another operator comes into
// use (a write to operator 01 at frame 5 of every 40).
TEST(Panel, PaintedFrameByFrameItEndsAsPaintedAtOnceAndItsBoxesHoldEveryChange) {
  const host::inspector::PanelShape live{2, 320, PanelNames::Pointed};
  for (const bool file : {true, false}) {
    SCOPED_TRACE(file ? "the file's panel" : "a live panel");
    Script script;
    ChipModel model(kRate);
    PanelPainter every_frame = file ? PanelPainter() : PanelPainter(live);
    host::Picture seen = every_frame.picture();
    for (int frame = 0; frame < 300; ++frame) {
      script.Frame(model);
      if (frame == 45) {
        model.RegisterWritten(script.now_ns, 0x41, 0x3F);  // operator 01 comes into use
      }
      const auto changed = every_frame.Paint(model, script.now_ns);
      if (seen.width != every_frame.picture().width ||
          seen.height != every_frame.picture().height) {
        ASSERT_FALSE(file);
        ASSERT_EQ(changed, (std::vector<host::PixelBox>{
                               {0, 0, every_frame.picture().width, every_frame.picture().height}}));
        seen = every_frame.picture();
      }
      seen = Apply(seen, every_frame.picture(), changed);
      ASSERT_EQ(seen, every_frame.picture()) << "frame " << frame;
    }
    PanelPainter at_once = file ? PanelPainter() : PanelPainter(live);
    at_once.Paint(model, script.now_ns);
    EXPECT_EQ(at_once.picture(), every_frame.picture());
    // A second paint at the same moment changes nothing.
    EXPECT_TRUE(every_frame.Paint(model, script.now_ns).empty());
    // Half a second on, every glow has faded: the cells change again.
    EXPECT_FALSE(every_frame.Paint(model, script.now_ns + host::inspector::kWriteGlowNs).empty());
  }
}

// In a room of any width from a phone's to a wide display's, the panel takes the fewest
// columns that fit the room's height, each at least as wide as the register grid, and nothing
// it draws leaves its sections, which never overlap: the tables go into bands, the silent
// voices and operators fold, the plots shorten.
TEST(Panel, ItLaysItselfOutForItsRoomAndDrawsOnlyWithinItsSections) {
  namespace inspector = host::inspector;
  Script script;
  ChipModel model(kRate);
  for (int frame = 0; frame < 100; ++frame) {
    script.Frame(model);
  }
  const struct {
    int width, height;
    PanelNames names;
    int columns;
  } cases[] = {
      {316, 0, PanelNames::None, 1},        // the narrowest phone it fits at 1:1
      {390, 0, PanelNames::None, 1},        // a phone
      {640, 640, PanelNames::None, 2},      // beside 640x480 in a browser of 1280x800
      {640, 720, PanelNames::Pointed, 2},   // beside 640x480 on a display of 1280x720
      {1280, 300, PanelNames::Pointed, 4},  // below 960x720 on a display of 1280x1024
      {960, 720, PanelNames::Legend, 2},    // beside 960x720 on a display of 1920x1080
      {3000, 400, PanelNames::Legend, 4},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    const PanelContents in_use = inspector::InUse(model.activity().registers(), c.names);
    const inspector::PanelLayout layout = c.height == 0
                                              ? inspector::LowestPanel(in_use, c.width)
                                              : *inspector::FitPanel(in_use, c.width, c.height);
    EXPECT_EQ(layout.columns, c.columns) << name;
    EXPECT_LE(layout.width, c.width) << name;
    if (c.height > 0) {
      EXPECT_LE(layout.height, c.height) << name;
      if (c.columns > 1) {
        // One column fewer would not fit.
        const int room =
            c.width - 2 * inspector::kPanelMargin - (c.columns - 2) * inspector::kColumnGap;
        EXPECT_GT(
            inspector::LayOut(in_use, c.columns - 1,
                              std::min(inspector::WidestColumnWidth(), room / (c.columns - 1)))
                .height,
            c.height)
            << name;
      }
    }
    EXPECT_GE(layout.column_width, inspector::LeastColumnWidth()) << name;
    PanelPainter painter(inspector::ShapeOf(layout));
    painter.Paint(model, script.now_ns);
    const host::Picture& panel = painter.picture();
    ASSERT_EQ(panel.width, layout.width) << name;
    ASSERT_EQ(panel.height, layout.height) << name;
    std::vector<host::PixelBox> boxes;
    for (int s = 0; s < inspector::kSections; ++s) {
      const host::PixelBox& box = painter.layout().boxes[s];
      if (box.empty()) {
        continue;
      }
      EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= panel.width &&
                  box.y + box.height <= panel.height)
          << name << ", section " << s;
      for (const host::PixelBox& other : boxes) {
        EXPECT_FALSE(box.x < other.x + other.width && other.x < box.x + box.width &&
                     box.y < other.y + other.height && other.y < box.y + box.height)
            << name << ", section " << s;
      }
      boxes.push_back(box);
    }
    for (const inspector::LegendPiece& piece : painter.layout().legend) {
      boxes.push_back(piece.box);
    }
    // Every pixel that is not the background lies in a section (the frequency labels and the
    // time axes' end labels reach a character past their plots, within the section).
    for (int y = 0; y < panel.height; ++y) {
      for (int x = 0; x < panel.width; ++x) {
        const std::uint8_t* p = &panel.rgb[(std::size_t(y) * panel.width + x) * 3];
        if (host::inspector::Rgb{p[0], p[1], p[2]} == host::inspector::kPanelBackground) {
          continue;
        }
        ASSERT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                [&](const host::PixelBox& b) {
                                  return x >= b.x && x < b.x + b.width && y >= b.y &&
                                         y < b.y + b.height;
                                }))
            << name << ": drawn at " << x << "," << y;
      }
    }
  }
}

// The voices and operators in use are shown in full, the others folded into a line each; at
// power-on all are silent, and picture files show every one.
TEST(Panel, TheSilentVoicesAndOperatorsFoldIntoALineEach) {
  Script script;
  ChipModel model(kRate);
  const auto lines_of = [&](PanelPainter painter) {
    painter.Paint(model, script.now_ns);
    return painter.lines();
  };
  const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  const host::inspector::PanelShape shape{1, 456, PanelNames::None};
  const auto at_power_on = lines_of(PanelPainter(shape));
  EXPECT_TRUE(has(at_power_on, "voices 0-8: silent"));
  EXPECT_TRUE(has(at_power_on, "operators 00-15: silent"));
  script.Frame(model);                               // voices 0 and 1, operators 00 and 03
  model.RegisterWritten(script.now_ns, 0xB5, 0x20);  // voice 5 keyed on, its operators silent
  const auto in_use = lines_of(PanelPainter(shape));
  EXPECT_TRUE(has(in_use, "voices 2-4, 6-8: silent")) << ::testing::PrintToString(in_use);
  EXPECT_TRUE(has(in_use, "operators 01-02, 04-15: silent"));
  const auto starting = [&](const std::string& start) {
    return std::count_if(in_use.begin(), in_use.end(),
                         [&](const std::string& line) { return line.starts_with(start); });
  };
  EXPECT_EQ(starting("0 ") + starting("1 ") + starting("5 "), 3);  // the voices' rows
  EXPECT_EQ(starting("00 0m"), 2);  // operator 00's row and its envelope's name
  EXPECT_EQ(starting("03 0c"), 2);
  const auto file = lines_of(PanelPainter());
  EXPECT_FALSE(std::any_of(file.begin(), file.end(),
                           [](const std::string& line) { return line.ends_with("silent"); }));
}

// What a point of the panel means, for the window's line of the name pointed at: a register's
// cell its name, a heading or a value under it the column's legend entry, a value that is a
// name itself its own; and voice 0's row is marked.
TEST(Panel, APointOfThePanelSaysWhatItMeans) {
  namespace inspector = host::inspector;
  Script script;
  ChipModel model(kRate);
  script.Frame(model);
  PanelPainter painter(inspector::PanelShape{1, 456, PanelNames::Pointed});
  painter.Paint(model, script.now_ns);
  const inspector::PanelLayout& layout = painter.layout();
  const host::PixelBox a0 = inspector::GridCell(layout.box(Section::Grid), 0xA0);
  EXPECT_EQ(painter.MeaningAt(a0.x + 3, a0.y + 3), "A0  voice 0 F-number low");
  const host::PixelBox d0 = inspector::GridCell(layout.box(Section::Grid), 0xD0);
  EXPECT_EQ(painter.MeaningAt(d0.x + 3, d0.y + 3), "");  // no register there
  // The operators' table in one band: its heading, the rows of 00 and 03.
  const host::PixelBox& operators = layout.box(Section::Operators);
  const auto character = [&](const host::PixelBox& box, int line, int column) {
    return std::pair(box.x + column * 8 + 4, box.y + line * 16 + 8);
  };
  const auto meaning = [&](std::pair<int, int> at) {
    return painter.MeaningAt(at.first, at.second);
  };
  EXPECT_EQ(meaning(character(operators, 0, 0)), "op   operator, hex offset");
  EXPECT_EQ(meaning(character(operators, 1, 3)), "m    modulator");  // "0m"
  EXPECT_EQ(meaning(character(operators, 2, 3)), "c    carrier");
  // AR's column: after op, v, MULT, KSR, EGT, VIB, AM, KSL and TL.
  const int ar = 2 + 1 + 2 + 1 + 4 + 1 + 3 + 1 + 3 + 1 + 3 + 1 + 2 + 1 + 3 + 1 + 6 + 1;
  EXPECT_EQ(meaning(character(operators, 0, ar)), "AR   attack rate, 0-15");
  EXPECT_EQ(meaning(character(operators, 1, ar + 1)), "AR   attack rate, 0-15");
  const host::PixelBox& globals = layout.box(Section::Globals);
  EXPECT_EQ(meaning(character(globals, 0, 0)), "01  test/waveform select");
  EXPECT_EQ(meaning(character(globals, 0, 4)), "WSE  waveform select, 1: on");
  // Voice 0 in the strip's green, the heading in amber.
  const host::PixelBox& voices = layout.box(Section::Voices);
  const auto inks = [&](int line) {
    std::set<std::array<std::uint8_t, 3>> found;
    const host::Picture& panel = painter.picture();
    for (int y = voices.y + line * 16; y < voices.y + line * 16 + 16; ++y) {
      for (int x = voices.x; x < voices.x + voices.width; ++x) {
        const std::uint8_t* p = &panel.rgb[(std::size_t(y) * panel.width + x) * 3];
        found.insert({p[0], p[1], p[2]});
      }
    }
    return found;
  };
  const auto green = inspector::kStripPoint;
  EXPECT_TRUE(inks(1).contains({green.red, green.green, green.blue}));
  EXPECT_FALSE(inks(0).contains({green.red, green.green, green.blue}));
  // The line of the name pointed at is drawn again when the pointer comes to a name, and only
  // then.
  const host::PixelBox& names = layout.box(Section::Names);
  const auto in_names = [&](const std::vector<host::PixelBox>& changed) {
    return std::any_of(changed.begin(), changed.end(), [&](const host::PixelBox& box) {
      return box.y == names.y && box.x >= names.x && box.x < names.x + names.width;
    });
  };
  EXPECT_FALSE(in_names(painter.Paint(model, script.now_ns)));
  painter.Point(character(operators, 0, 0));
  EXPECT_TRUE(in_names(painter.Paint(model, script.now_ns)));
  EXPECT_FALSE(in_names(painter.Paint(model, script.now_ns)));
}

// The picture and the panel in a room: side by side or one above the other, never overlapping,
// both within the room; the picture at a whole scale of 320x240 no smaller than the least,
// the panel at a whole zoom of its layout. The window grown for the panel on a display keeps
// the picture's scale where the display has room (at 1920x1080, and at 1280x1024 with the
// line of the pointed name instead of the legend) and arranges it as it was grown for.
TEST(Panel, ThePictureAndThePanelShareARoomWithoutCovering) {
  namespace inspector = host::inspector;
  Script script;
  ChipModel model(kRate);
  script.Frame(model);
  const PanelContents in_use = inspector::InUse(model.activity().registers(), PanelNames::Legend);
  constexpr PanelNames kWindow[] = {PanelNames::Legend, PanelNames::Pointed};
  constexpr PanelNames kPage[] = {PanelNames::None};
  const struct {
    const char* name;
    std::span<const PanelNames> namings;
    int width, height;
    double pixel;
    int picture_height;  // 0: no arrangement
    bool beside;
    PanelNames names;
    int zoom;
  } cases[] = {
      {"a window on 1920x1080", kWindow, 1892, 720, 1, 720, true, PanelNames::Legend, 1},
      // One column beside the picture, as high as the window.
      {"a window on 1280x1024", kWindow, 1276, 991, 1, 720, true, PanelNames::Pointed, 1},
      {"a window of 1280x1000", kWindow, 1280, 1000, 1, 720, true, PanelNames::Pointed, 1},
      {"a window of 1000x1100", kWindow, 1000, 1100, 1, 720, false, PanelNames::Pointed, 1},
      {"a window of 1280x720", kWindow, 1280, 720, 1, 480, true, PanelNames::Pointed, 1},
      {"a window of 1280x800", kWindow, 1280, 800, 1, 480, true, PanelNames::Pointed, 1},
      {"a window on 3840x2160", kWindow, 3840, 2160, 1, 2160, true, PanelNames::Pointed, 2},
      {"a page of 1280x650", kPage, 1280, 650, 1, 480, true, PanelNames::None, 1},
      {"a page of 2560x1300", kPage, 2560, 1300, 1, 1200, true, PanelNames::None, 1},
      {"a page of 2560x1100", kPage, 2560, 1100, 1, 960, true, PanelNames::None, 2},
      {"a page of 1280x650 at 1.25 device pixels", kPage, 1280, 650, 1.6, 0, true, PanelNames::None,
       0},
      {"a phone's page", kPage, 390, 600, 1, 0, true, PanelNames::None, 0},
  };
  for (const auto& c : cases) {
    const auto arrangement = inspector::Arrange(in_use, c.namings, c.width, c.height, 480, c.pixel);
    if (c.picture_height == 0) {
      EXPECT_FALSE(arrangement) << c.name;
      continue;
    }
    ASSERT_TRUE(arrangement) << c.name;
    const host::PixelBox& picture = arrangement->picture;
    const host::PixelBox& panel = arrangement->panel;
    EXPECT_EQ(picture.height, c.picture_height) << c.name;
    EXPECT_EQ(picture.width * 3, picture.height * 4) << c.name;
    EXPECT_EQ(arrangement->layout.contents.names, c.names) << c.name;
    EXPECT_EQ(arrangement->zoom, c.zoom) << c.name;
    EXPECT_EQ(panel.width, static_cast<int>(arrangement->layout.width * c.zoom * c.pixel))
        << c.name;
    EXPECT_EQ(panel.height, static_cast<int>(arrangement->layout.height * c.zoom * c.pixel))
        << c.name;
    for (const host::PixelBox& box : {picture, panel}) {
      EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= c.width &&
                  box.y + box.height <= c.height)
          << c.name;
    }
    if (c.beside) {
      EXPECT_EQ(panel.x, picture.x + picture.width) << c.name;
      EXPECT_EQ(panel.y, picture.y) << c.name;
    } else {
      EXPECT_EQ(panel.y, picture.y + picture.height) << c.name;
    }
  }
  const struct {
    int display_width, display_height;
    inspector::RoomSize room;
  } displays[] = {{1920, 1080, {960 + 932, 720}}, {1280, 1024, {960 + 320, 991}}};
  for (const auto& d : displays) {
    const auto room =
        inspector::RoomForPanel(in_use, kWindow, 3, 2, d.display_width, d.display_height);
    ASSERT_TRUE(room);
    EXPECT_EQ(*room, d.room) << d.display_width << "x" << d.display_height;
    const auto arrangement = inspector::Arrange(in_use, kWindow, room->width, room->height, 480);
    ASSERT_TRUE(arrangement);
    EXPECT_EQ(arrangement->picture.height, 720);
  }
}

// The window redraws only the panel's changed boxes, and ends as a whole redraw would; the
// picture is left whole where the arrangement puts it, the rest black. A window too small for
// the arrangement squeezes both, the panel filtered below 1:1.
TEST(Panel, TheWindowRedrawsOnlyThePanelsChangedBoxes) {
  namespace inspector = host::inspector;
  constexpr PanelNames kWindow[] = {PanelNames::Legend, PanelNames::Pointed};
  const host::Picture white{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0xFF)};
  for (const auto& [width, height] :
       {std::pair{1892, 720}, {1280, 1000}, {3840, 2160}, {800, 500}}) {
    const std::string name = std::to_string(width) + "x" + std::to_string(height);
    Script script;
    ChipModel model(kRate);
    script.Frame(model);
    const PanelContents in_use = inspector::InUse(model.activity().registers(), PanelNames::Legend);
    const inspector::Arrangement arrangement =
        inspector::Arrange(in_use, kWindow, width, height, 480)
            .value_or(inspector::Squeeze(in_use, PanelNames::Pointed, width, height));
    PanelPainter painter(inspector::ShapeOf(arrangement.layout));
    painter.Paint(model, script.now_ns);
    host::WindowPicture window;
    window.Resize(width, height);
    window.Place(&arrangement);
    window.Show(white);
    window.ShowPanel(painter.picture(), {});
    for (int frame = 0; frame < 30; ++frame) {
      script.Frame(model);
      window.ShowPanel(painter.picture(), painter.Paint(model, script.now_ns));
    }
    window.Show(host::Picture{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0x80)});
    window.Show(white);
    host::WindowPicture whole;
    whole.Resize(width, height);
    whole.Place(&arrangement);
    whole.Show(white);
    whole.ShowPanel(painter.picture(), {});
    const std::uint32_t* pixels = window.pixels();
    ASSERT_TRUE(std::equal(pixels, pixels + std::size_t(width) * height, whole.pixels())) << name;
    const auto inside = [](const host::PixelBox& box, int x, int y) {
      return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
    };
    for (int y = 0; y < height; y += 5) {
      for (int x = 0; x < width; x += 5) {
        const std::uint32_t pixel = pixels[std::size_t(y) * width + x];
        if (inside(arrangement.picture, x, y)) {
          ASSERT_EQ(pixel, 0xFFFFFFu) << name << " at " << x << "," << y;
        } else if (!inside(arrangement.panel, x, y)) {
          ASSERT_EQ(pixel, 0u) << name << " at " << x << "," << y;
        }
      }
    }
    const host::PixelBox& panel = arrangement.panel;
    EXPECT_EQ(pixels[std::size_t(panel.y) * width + panel.x], 0x101018u) << name;
    // The pointer's pixel of the panel.
    EXPECT_EQ(
        window.PanelPixelAt(panel.x, panel.y + panel.height - 1),
        std::optional(std::pair(0, (panel.height - 1) * arrangement.layout.height / panel.height)))
        << name;
    EXPECT_EQ(window.PanelPixelAt(panel.x - 1, panel.y), std::nullopt) << name;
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
  // At scale 3 the panel is 1:1.
  ASSERT_EQ(panel->width, 960 + host::inspector::FilePanelLayout().width);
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
      // "0m" -> "m", "x0.5" and "-27.9" -> nothing, "output," -> "output".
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
       {"WSE", "CSM", "SEL", "DAM", "DVB", "RYT", "HH", "TOM", "FNUM", "KON", "w/s",
        "add", "FM",  "m",   "c",   "abs", "qtr", "AR", "RR",  "ENV",  "dBFS"}) {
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
  namespace inspector = host::inspector;
  namespace opl2 = machine::opl2;
  const inspector::PanelLayout& file = inspector::FilePanelLayout();
  const host::PixelBox strip = inspector::StripPlotIn(file.box(Section::Strip), file.column_width);
  const auto folder = testing_support::TestFolder("panel-strip");
  const auto result = testing_support::RunFmnoise(
      {"--headless", "--seconds", "6", "--keys", "1s:K,1.5s:K,2s:K,3s:K", "--scale", "3",
       "--inspector", "--screenshot", (folder / "panel.png@5.5s").string(), "--trace",
       (folder / "trace.txt").string()},
      folder);
  ASSERT_EQ(result.status, 0) << result.err;
  const auto picture = testing_support::ReadPng(folder / "panel.png");
  ASSERT_TRUE(picture);
  const int left = picture->width - file.width;  // the panel at 1:1
  const auto at = [&](int x, int y) { return testing_support::PixelAt(*picture, left + x, y); };
  const auto colour = [](host::inspector::Rgb c) {
    return testing_support::Colour{c.red, c.green, c.blue};
  };
  // The cursor: the one column white from top to bottom.
  int cursor = -1;
  for (int x = strip.x; x < strip.x + strip.width; ++x) {
    if (at(x, strip.y) == (testing_support::Colour{0xFF, 0xFF, 0xFF})) {
      cursor = x - strip.x;
    }
  }
  ASSERT_GE(cursor, 0);
  // The column of the picture's moment (5.5 s, give or take a frame) that falls there.
  std::uint64_t now_column = 5'500'000'000 / inspector::kStripColumnNs - 3;
  while (now_column % strip.width != static_cast<std::uint64_t>(cursor)) {
    ++now_column;
  }
  const std::uint64_t first_column = now_column - (strip.width - 1);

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
    const std::uint64_t column = event.time_ns / inspector::kStripColumnNs;
    if ((reg != 0xA0 && reg != 0xB0) || column < first_column || column >= now_column) {
      keyed = opl2::KeyIsOn(registers[0xB0]);
      continue;
    }
    const int fnum = opl2::Fnum(registers[0xA0], registers[0xB0]);
    const double hz = opl2::VoiceFrequencyHz(fnum, opl2::Block(registers[0xB0]));
    const int x = inspector::StripX(strip, event.time_ns) - strip.x;
    expected_rows[x].insert(inspector::StripY(strip, hz));
    if (opl2::KeyIsOn(registers[0xB0]) && !keyed) {
      impact_columns.insert(x);
    }
    keyed = opl2::KeyIsOn(registers[0xB0]);
  }
  ASSERT_GE(impact_columns.size(), 2u) << "the keys should have made impacts";
  ASSERT_GT(expected_rows.size(), 200u);
  for (int x = 0; x < strip.width; ++x) {
    if (x == cursor) {
      continue;
    }
    std::set<int> rows;
    bool marked = false;
    for (int y = strip.y; y < strip.y + strip.height; ++y) {
      const auto pixel = at(strip.x + x, y);
      if (pixel == colour(inspector::kStripPoint)) {
        rows.insert(y);
      }
      marked |= pixel == colour(inspector::kStripImpact);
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
  namespace inspector = host::inspector;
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
  const inspector::PanelLayout& file = inspector::FilePanelLayout();
  const host::PixelBox box =
      inspector::EnvelopeBox(file.box(Section::Envelopes), op, file.column_width);
  const host::Picture& panel = painter.picture();
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &panel.rgb[(std::size_t(y) * panel.width + x) * 3];
    return host::inspector::Rgb{p[0], p[1], p[2]};
  };
  const double released_ms = (off_ns - on_ns) / 1e6;
  std::set<int> levels;
  for (int x = 0; x < box.width; ++x) {
    const double ms = (x + 0.5) * inspector::kEnvelopeSpanMs / box.width;
    const double db =
        std::min(envelope.AttenuationDb(ms, released_ms), inspector::kEnvelopeFloorDb);
    const double row = db / inspector::kEnvelopeFloorDb * (box.height - 1);
    levels.insert(static_cast<int>(std::lround(row)));
    bool near = false;
    for (int y = box.y; y < box.y + box.height; ++y) {
      const host::inspector::Rgb ink = pixel(box.x + x, y);
      if (ink == inspector::kEnvelopeCurve || ink == inspector::kEnvelopeNow) {
        near |= std::abs(y - box.y - row) <= 1.0;
      }
    }
    EXPECT_TRUE(near) << "column " << x << ": " << db << " dB at " << ms << " ms";
  }
  EXPECT_GE(levels.size(), 4u) << "attack, decay, sustain and release should show";
  // The sustain level: 18 dB of the 48 shown, held from the decay's end to the release.
  const double sustain_row = 18.0 / inspector::kEnvelopeFloorDb * (box.height - 1);
  const int held_x = static_cast<int>(1000.0 / inspector::kEnvelopeSpanMs * box.width);
  EXPECT_EQ(pixel(box.x + held_x, box.y + static_cast<int>(std::lround(sustain_row))),
            inspector::kEnvelopeCurve);
  // The dot: 1.6 s after the key went on.
  const int now_x = static_cast<int>(1600.0 / inspector::kEnvelopeSpanMs * box.width);
  bool dot = false;
  for (int y = box.y; y < box.y + box.height; ++y) {
    dot |= pixel(box.x + now_x, y) == inspector::kEnvelopeNow;
  }
  EXPECT_TRUE(dot);
}

}  // namespace
