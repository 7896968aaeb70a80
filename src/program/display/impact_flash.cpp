#include "program/display/impact_flash.h"

namespace display {
namespace {

constexpr Number kPassesPerStep = 10;
constexpr Number kStepsPerPhase = 10;
constexpr Number kLitGroundLevel = 28;  // (0,28,0) while lit
constexpr Number kLightUpLevel = 30;    // the first grey of a lit phase

}  // namespace

void ImpactFlash::StepImpactFlash() {
  flashDivider = flashDivider - 1;
  if (flashDivider > 0) {
    return;
  }
  flashDivider = kPassesPerStep;

  if (flashLit == 0) {
    flashPhaseTimer = flashPhaseTimer - 1;
    if (flashPhaseTimer > 0) {
      return;
    }
    flashPhaseTimer = kStepsPerPhase;
    flashLit = 1 - flashLit;
    flashRed = kLightUpLevel;
    flashGreen = kLightUpLevel;
    flashBlue = kLightUpLevel;
    frame_buffer_.SetPaletteEntry(kGroundEntry, 0, kLitGroundLevel, 0);
    frame_buffer_.WaitVerticalRetrace();
    return;
  }

  flashPhaseTimer = flashPhaseTimer - 1;
  if (flashPhaseTimer > 0) {
    frame_buffer_.WaitVerticalRetrace();
    frame_buffer_.SetPaletteEntry(kBackgroundEntry, flashRed, flashGreen, flashBlue);
    flashRed = flashRed - 1;
    flashGreen = flashGreen - 1;
    flashBlue = flashBlue - 1;
    return;
  }

  flashPhaseTimer = kStepsPerPhase;
  flashLit = 1 - flashLit;
  frame_buffer_.WaitVerticalRetrace();
  frame_buffer_.SetPaletteEntry(kGroundEntry, 0, kGroundLevel, 0);
  shared_.flashCycles = shared_.flashCycles - 1;
  if (shared_.flashCycles < 0) {
    shared_.flashActive = 0;
  }
  frame_buffer_.WaitVerticalRetrace();
  frame_buffer_.SetPaletteEntry(kBackgroundEntry, 0, 0, 0);
}

}  // namespace display
