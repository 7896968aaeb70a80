#include "program/fm/noise_voice.h"

#include <cmath>

namespace fm {
namespace {

constexpr double kRandomByteSpan = 255;  // floor(255 r): 0x00..0xFE
constexpr double kRandomBlockSpan = 31;  // floor(31 r): block and high bits, 0x00..0x1E
constexpr Number kKeyOn = kKeyOnBit;
constexpr Number kSweepLast = machine::opl2::kLargestFnum;
constexpr Number kFnumLowRange = 256;
constexpr Number kFlashLitPhaseEnds = 2;  // the flash stops at the third end of a lit phase

}  // namespace

void NoiseVoice::NoisePass() {
  // Each product is formed from the draw's full value before its whole part is taken.
  shared_.regIndex = kRegisterVoice0FnumLow;
  shared_.regValue = static_cast<Number>(std::floor(kRandomByteSpan * machine_.RandomUnit()));
  access_.FmWriteRegister();

  shared_.regIndex = kRegisterVoice0KeyBlock;
  shared_.regValue = static_cast<Number>(std::floor(kRandomBlockSpan * machine_.RandomUnit()));
  shared_.regValue = kKeyOn + shared_.regValue;
  access_.FmWriteRegister();

  shared_.regIndex = kRegisterVoice0FnumLow;
  shared_.regValue = static_cast<Number>(std::floor(kRandomByteSpan * machine_.RandomUnit()));
  access_.FmWriteRegister();

  // Block 0, high bits 0, whatever the draw: the draw is made all the same.
  shared_.regIndex = kRegisterVoice0KeyBlock;
  shared_.regValue = static_cast<Number>(0 * std::floor(kRandomBlockSpan * machine_.RandomUnit()));
  shared_.regValue = kKeyOn + shared_.regValue;
  access_.FmWriteRegister();

  shared_.regIndex = kRegisterVoice0FnumLow;
  sweepHigh = std::floor(sweepFnum / kFnumLowRange);
  sweepLow = sweepFnum - kFnumLowRange * sweepHigh;
  shared_.regValue = sweepLow;
  access_.FmWriteRegister();

  shared_.regValue = kKeyOn + sweepHigh;
  shared_.regIndex = kRegisterVoice0KeyBlock;
  access_.FmWriteRegister();

  sweepFnum = sweepFnum + 1;
  if (sweepFnum > kSweepLast) {
    sweepFnum = 0;
  }
}

void NoiseVoice::ImpactTrigger() {
  shared_.impactPending.clear();
  access_.FmKeyOff();
  access_.FmKeyOn();
  shared_.flashActive = -1;
  shared_.flashCycles = kFlashLitPhaseEnds;
}

}  // namespace fm
