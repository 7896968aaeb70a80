#include "program/control/program.h"

namespace control {
namespace {

using program::Number;
using program::Text;

constexpr Number kKeyOffBlock4Fnum1 = 0x11;  // key-on clear, block 4, frequency high bits 1
constexpr Number kQuietestLevel = 0x1F;      // the level the program takes for quietest
constexpr int kCaseOffset = 32;              // "a" - "A"

}  // namespace

Program::Program(machine::Machine& machine)
    : registers(machine, shared),
      programme(machine, shared, registers),
      noise(machine, shared, registers),
      frame_buffer(machine, shared),
      faller(machine, shared, frame_buffer),
      flash(shared, frame_buffer),
      help_page(machine, shared, programme),
      machine_(machine) {}

void Program::Run() {
  StartUp();
  MainLoop();
  ExitSequence();
}

void Program::StartUp() {
  machine_.HideKeyLine();
  // The frame buffer at segment 0xA000 is the only target FrameBufferWrite has: nothing to select.
  machine_.RunCommand("VGA13");
  frame_buffer.DrawGround();
  shared.retraceSync = -1;
  faller.SpawnFaller();
  registers.FmSilenceAll();

  shared.regIndex = fm::kRegisterTest;
  registers.FmReadRegister();
  shared.regValue = machine::opl2::kWaveformSelectEnable | machine_.ToInteger16(shared.regValue);
  registers.FmWriteRegister();

  shared.regIndex = fm::kRegisterVoice0KeyBlock;
  shared.regValue = 0;
  registers.FmWriteRegister();
  shared.regIndex = fm::kRegisterVoice0FnumLow;
  shared.regValue = 0;
  registers.FmWriteRegister();

  programme.LoadRegisterProgramme();
  registers.FmKeyOn();
  // The first pass runs without a key read, so it raises an impact as if K had been pressed.
  shared.keyText = program::kImpactKeyText;
}

void Program::MainLoop() {
  PassSchedule();
  for (;;) {
    shared.keyText = machine_.KeyPoll();
    if (shared.keyText == "X" || shared.keyText == program::kEscText) {
      return;
    }
    FoldCase();
    PassSchedule();
  }
}

void Program::FoldCase() {
  Text& key = shared.keyText;
  if (!(key < "a") && !(key > "z")) {
    shared.regIndex = static_cast<Number>(static_cast<unsigned char>(key[0]) - kCaseOffset);
    key = Text(1, static_cast<char>(machine_.ToInteger16(shared.regIndex)));
  }
}

void Program::PassSchedule() {
  noise.NoisePass();
  if (shared.keyText == "K" || shared.impactPending == "K" ||
      shared.keyText == program::kEnterText) {
    noise.ImpactTrigger();
  }
  if (shared.keyText == "P") {
    shared.spawnPaused = 1 - shared.spawnPaused;
  }
  if (machine_.ToInteger16(shared.flashActive) != 0) {
    flash.StepImpactFlash();
  }
  faller.StepFaller();
  faller.RespawnTick();
}

void Program::ExitSequence() {
  shared.regIndex = fm::kRegisterVoice0KeyBlock;
  shared.regValue = kKeyOffBlock4Fnum1;
  registers.FmWriteRegister();
  shared.regIndex = fm::kRegisterVoice0ModulatorLevel;
  shared.regValue = kQuietestLevel;
  registers.FmWriteRegister();
  shared.regIndex = fm::kRegisterVoice0CarrierLevel;
  shared.regValue = kQuietestLevel;
  registers.FmWriteRegister();
  registers.FmSilenceAll();
  machine_.SetTextMode();
  help_page.PrintHelpPage();
  shared.keyText = machine_.KeyWait();
  machine_.EndProgram();
}

}  // namespace control
