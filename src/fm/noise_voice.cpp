#include "fm/noise_voice.h"

namespace fm {

void NoiseVoice::NoisePass() {}

void NoiseVoice::ImpactTrigger() {}

}  // namespace fm
