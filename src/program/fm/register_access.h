// Access to the FM chip's registers through its two ports.
//
// A register write is a pair: the register number to the address port 0x388, then the byte to
// the data port 0x389, each followed by the settle pause that the chip needs before its next
// access (at least 3.3 us after the address and 23 us after the data on a YM3812; the program
// uses one uncalibrated loop for both). The registers are write-only, so a "read" of one gives 0.
//
// Sources: the waits are the YM3812's 12 and 84 master clocks after an address and a data
// write (Yamaha, "YM3812 Application Manual"; Jeffrey S. Lee, "Programming the AdLib/Sound
// Blaster FM Music Chips": documented).
#pragma once

#include "machine/machine.h"
#include "machine/opl2.h"
#include "program/cells.h"

namespace fm {

using program::Number;

// The registers the program writes, by the chip's register map: the test register and those of
// voice 0, the noise voice (operator 1 its modulator, operator 2 its carrier).
inline constexpr int kNoiseVoice = 0;
inline constexpr Number kRegisterTest = machine::opl2::kTest;
inline constexpr Number kRegisterVoice0FnumLow = machine::opl2::kVoiceFnumLow + kNoiseVoice;
inline constexpr Number kRegisterVoice0KeyBlock = machine::opl2::kVoiceKeyBlock + kNoiseVoice;
inline constexpr Number kRegisterVoice0ModulatorLevel =
    machine::opl2::kOperatorLevel + machine::opl2::ModulatorOf(kNoiseVoice);
inline constexpr Number kRegisterVoice0CarrierLevel =
    machine::opl2::kOperatorLevel + machine::opl2::CarrierOf(kNoiseVoice);
inline constexpr int kKeyOnBit = machine::opl2::kKeyOn;

class RegisterAccess {
 public:
  RegisterAccess(machine::Machine& machine, program::SharedCells& shared)
      : machine_(machine), shared_(shared) {}

  // Register regIndex := regValue.
  void FmWriteRegister();
  // The pause after every port write: a counted loop of 11 empty passes.
  void FmSettleDelay();
  // Selects regIndex and reads the data port once; leaves regValue at 0.
  void FmReadRegister();
  // Registers 0xFF down to 0x00 := 0.
  void FmSilenceAll();
  // Clears and sets voice 0's key-on bit by read-modify-write of register 0xB0.
  void FmKeyOff();
  void FmKeyOn();

  // The settle loop's cells: counter, limit and step of the counted loop.
  Number settleCounter = 0;
  Number settleLimit = 0;
  Number settleStep = 0;

 private:
  machine::Machine& machine_;
  program::SharedCells& shared_;
};

}  // namespace fm
