// The falling object: 2 columns wide and 8 rows high, striped by screen row (entry 7 on odd
// rows, 4 on even rows, so the stripes stay put while the object moves through them). It falls
// from row 14 at a random column and speed; when its bottom row reaches 146, just above the
// ground, it vanishes and raises an impact. The next one comes after a delay set by the speed.
#pragma once

#include "program/cells.h"
#include "program/display/frame_buffer.h"

namespace display {

class Faller {
 public:
  Faller(machine::Machine& machine, program::SharedCells& shared, FrameBuffer& frame_buffer)
      : machine_(machine), shared_(shared), frame_buffer_(frame_buffer) {}

  // A new object: column, speed and respawn delay from three draws. Draws nothing yet.
  void SpawnFaller();
  // Counts the pass and move-tick countdowns; moves the object one row when both run out,
  // landing it when its bottom row reaches 146.
  void StepFaller();
  // Counts the respawn delay while the object lies landed.
  void RespawnTick();
  // The object at origin column plotX with its bottom row at plotY; both are the routines'
  // loop variables and are changed on return.
  void DrawFaller();
  void EraseFaller();

  Number fallerX = 0;         // the object covers columns fallerX + 4 and fallerX + 5
  Number fallerY = 0;         // the bottom row of the next move's drawing
  Number fallerSlowness = 0;  // move ticks per move, 1..6
  Number fallerTick = 0;      // move ticks left until the next move
  Number moveDivider = 0;     // passes left until the next move tick
  Number fallerLanded = 0;    // -1 once landed
  Number respawnDelay = 0;    // reload value of respawnTimer
  Number respawnTimer = 0;    // passes left before the next spawn, counted while landed

 private:
  // The object's 16 pixels at origin column plotX, bottom row plotY, column x + 4 first and
  // bottom row first: in its stripes, or all in plotColour.
  void PlotObject(bool striped);

  machine::Machine& machine_;
  program::SharedCells& shared_;
  FrameBuffer& frame_buffer_;
};

}  // namespace display
