#include "program/fm/register_access.h"

#include <utility>

namespace fm {
namespace {

constexpr Number kSettleLimit = 10;  // the loop runs with the counter at 0..10: 11 passes
constexpr Number kSettleStep = 1;

}  // namespace

void RegisterAccess::FmWriteRegister() {
  machine_.PortWrite(machine::opl2::kAddressPort, shared_.regIndex);
  FmSettleDelay();
  machine_.PortWrite(machine::opl2::kDataPort, shared_.regValue);
  FmSettleDelay();
}

void RegisterAccess::FmSettleDelay() {
  settleLimit = kSettleLimit;
  settleStep = kSettleStep;
  for (settleCounter = 0; settleCounter <= settleLimit;
       settleCounter = settleCounter + settleStep) {
    // The body exchanges the counter with itself: it does nothing but take time.
    std::swap(settleCounter, settleCounter);
    machine_.CpuDelay(1);
  }
}

void RegisterAccess::FmReadRegister() {
  machine_.PortWrite(machine::opl2::kAddressPort, shared_.regIndex);
  FmSettleDelay();
  shared_.regValue = machine_.PortRead(machine::opl2::kDataPort);
  // The registers cannot be read back: what the port gave is the status byte, not the value.
  shared_.regValue = 0;
  FmSettleDelay();
}

void RegisterAccess::FmSilenceAll() {
  constexpr Number kFirst = 255;
  constexpr Number kLast = 0;
  constexpr Number kStep = -1;
  for (shared_.regIndex = kFirst; shared_.regIndex >= kLast;
       shared_.regIndex = shared_.regIndex + kStep) {
    shared_.regValue = 0;
    FmWriteRegister();
  }
}

void RegisterAccess::FmKeyOff() {
  shared_.regIndex = kRegisterVoice0KeyBlock;
  FmReadRegister();
  // The mask is the 16-bit complement of the key-on bit, 0xFFDF.
  shared_.regValue = machine_.ToInteger16(shared_.regValue) & static_cast<std::int16_t>(~kKeyOnBit);
  FmWriteRegister();
}

void RegisterAccess::FmKeyOn() {
  shared_.regIndex = kRegisterVoice0KeyBlock;
  FmReadRegister();
  shared_.regValue = machine_.ToInteger16(shared_.regValue) | kKeyOnBit;
  FmWriteRegister();
}

}  // namespace fm
