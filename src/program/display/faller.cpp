#include "program/display/faller.h"

#include <cmath>

namespace display {
namespace {

constexpr double kColumnSpan = 317;     // origin columns 0..316
constexpr double kSlownessSpan = 6;     // speed classes 1..6
constexpr Number kStartRow = 14;        // bottom row of the first drawing: rows 7..14
constexpr Number kLandingRow = 147;     // a move whose next row would be 147 lands
constexpr Number kHeightBelowTop = 7;   // rows y - 7 .. y
constexpr Number kClearedRowAbove = 8;  // each move clears row y - 8, the old top row
constexpr Number kLeftColumn = 4;       // the object's columns: origin + 4 and + 5
constexpr Number kRightColumn = 5;
constexpr Number kOddRowEntry = 7;
constexpr Number kEvenRowEntry = 4;
constexpr Number kPassesPerMoveTick = 3;
constexpr Number kRespawnPassesPerSlowness = 300;
// Speed classes 4 and 5 would wait 1200 and 1500 passes; they wait 10000 instead.
constexpr Number kLongDelayFrom = 1000;
constexpr Number kLongDelayTo = 1700;
constexpr Number kLongDelay = 10000;

}  // namespace

void Faller::SpawnFaller() {
  fallerX = static_cast<Number>(std::floor(kColumnSpan * machine_.RandomUnit()));
  fallerY = kStartRow;
  fallerSlowness = static_cast<Number>(1 + std::floor(kSlownessSpan * machine_.RandomUnit()));
  fallerLanded = 0;
  machine_.RandomUnit();  // drawn and not used: every spawn takes three numbers
  respawnDelay = kRespawnPassesPerSlowness * fallerSlowness;
  respawnTimer = respawnDelay;
  if (respawnDelay > kLongDelayFrom && respawnDelay < kLongDelayTo) {
    respawnTimer = kLongDelay;
    respawnDelay = kLongDelay;
  }
}

void Faller::StepFaller() {
  moveDivider = moveDivider - 1;
  if (moveDivider > 0) {
    return;
  }
  if (fallerLanded != 0) {
    return;  // landed: the divider runs on below zero and is not reloaded
  }
  moveDivider = kPassesPerMoveTick;
  fallerTick = fallerTick - 1;
  if (fallerTick > 0) {
    return;
  }
  fallerTick = fallerSlowness;

  const Number x = fallerX;
  const Number y = fallerY;
  shared_.plotColour = kBackgroundEntry;
  shared_.plotY = y - kClearedRowAbove;
  shared_.plotX = x + kLeftColumn;
  frame_buffer_.PlotPixel();
  shared_.plotX = x + kRightColumn;
  frame_buffer_.PlotPixel();

  shared_.plotX = x;
  shared_.plotY = y;
  DrawFaller();
  const Number next_row = y + 1;
  if (next_row >= kLandingRow) {
    shared_.impactPending = program::kImpactKeyText;
    shared_.plotX = x;
    shared_.plotY = y;
    EraseFaller();
    fallerLanded = -1;
  }
  fallerY = next_row;
}

void Faller::PlotObject(bool striped) {
  const Number x = shared_.plotX;
  const Number y = shared_.plotY;
  for (shared_.plotX = x + kLeftColumn; shared_.plotX <= x + kRightColumn;
       shared_.plotX = shared_.plotX + 1) {
    for (shared_.plotY = y; shared_.plotY >= y - kHeightBelowTop;
         shared_.plotY = shared_.plotY - 1) {
      if (striped) {
        const bool odd_row = (machine_.ToInteger16(shared_.plotY) & 1) != 0;
        shared_.plotColour = odd_row ? kOddRowEntry : kEvenRowEntry;
      }
      frame_buffer_.PlotPixel();
    }
  }
}

void Faller::DrawFaller() {
  PlotObject(true);
}

void Faller::EraseFaller() {
  shared_.plotColour = kBackgroundEntry;
  PlotObject(false);
}

void Faller::RespawnTick() {
  if (fallerLanded != -1) {
    return;
  }
  respawnTimer = respawnTimer - 1;
  if (respawnTimer > 0) {
    return;
  }
  respawnTimer = respawnDelay;
  if (shared_.spawnPaused != 0) {
    return;
  }
  SpawnFaller();
}

}  // namespace display
