#include "display/faller.h"

namespace display {

void Faller::SpawnFaller() {}

void Faller::StepFaller() {}

void Faller::RespawnTick() {}

}  // namespace display
