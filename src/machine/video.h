// The VGA as the BIOS sets it up: the display mode, the 80x25 text memory with its cursor, the
// 64 KiB graphics window at segment 0xA000, the DAC at ports 0x3C8/0x3C9, and the input status
// port 0x3DA, whose bit 3 is set while the vertical sync pulse is on.
//
// Sources: IBM, "Personal System/2 and Personal Computer BIOS Interface Technical Reference" (INT
// 10h mode numbers, the mode set's clearing of the screen, cursor home: documented); that a mode
// set leaves the memory of the other kind of mode as it was is assumed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/dac.h"
#include "machine/port_bus.h"
#include "machine/raster_timing.h"
#include "machine/vga_ports.h"
#include "machine/virtual_clock.h"

namespace machine {

// BIOS video mode numbers (INT 10h, AH=00h).
inline constexpr std::uint8_t kModeText80Grey = 0x02;    // 80x25 text, colour burst off
inline constexpr std::uint8_t kModeText80Colour = 0x03;  // 80x25 text, 16 colours
inline constexpr std::uint8_t kModeEga640x350 = 0x10;    // 640x350, 16 colours
inline constexpr std::uint8_t kModeVga320x200 = 0x13;    // 320x200, 256 colours, one byte a pixel

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr std::uint8_t kBlank = 0x20;
inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;  // attribute: foreground 7, background 0

bool IsTextMode(std::uint8_t mode);

// One character cell of text memory: the character code and its attribute byte.
struct TextCell {
  std::uint8_t character = kBlank;
  std::uint8_t attribute = kLightGreyOnBlack;
  bool operator==(const TextCell&) const = default;
};
using TextScreen = std::array<TextCell, kTextColumns * kTextRows>;

// The text cursor as the BIOS keeps it, with the attribute that console output uses.
struct TextCursor {
  int row = 0;
  int column = 0;
  std::uint8_t attribute = kLightGreyOnBlack;
  bool visible = true;
};

inline constexpr std::size_t kGraphicsWindowBytes = 65536;
using GraphicsWindow = std::array<std::uint8_t, kGraphicsWindowBytes>;

class Video : public PortDevice {
 public:
  // The PC is switched on in 80x25 colour text, the screen blank. The clock tells the status
  // port where the raster is.
  explicit Video(const VirtualClock& clock);

  // A BIOS mode set: the new mode's screen memory is cleared, its default palette loaded, the
  // cursor goes home and the attribute becomes light grey on black. Observers hear of every set.
  void SetMode(std::uint8_t mode);
  void OnModeSet(std::function<void(std::uint8_t)> observer) { on_mode_set_ = std::move(observer); }

  void PortWritten(std::uint16_t port, std::uint8_t value) override;
  // The status port: only the vertical retrace bit is modelled. The program never reads the
  // DAC back, and neither does this model: those reads float.
  std::uint8_t PortRead(std::uint16_t port) override;

  std::uint8_t mode() const { return mode_; }
  const Dac& dac() const { return dac_; }
  TextScreen& text() { return text_; }
  const TextScreen& text() const { return text_; }
  TextCell& cell(int row, int column) { return text_[row * kTextColumns + column]; }
  TextCursor& cursor() { return cursor_; }
  const TextCursor& cursor() const { return cursor_; }
  GraphicsWindow& graphics() { return graphics_; }
  const GraphicsWindow& graphics() const { return graphics_; }

 private:
  const VirtualClock& clock_;
  // The sync pulse the raster is in or comes to next: a status read looks only at this.
  SyncPulse next_sync_;
  std::uint8_t mode_ = kModeText80Colour;
  Dac dac_;
  TextScreen text_{};
  TextCursor cursor_{};
  GraphicsWindow graphics_{};
  std::function<void(std::uint8_t)> on_mode_set_;
};

}  // namespace machine
