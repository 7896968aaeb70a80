#include "display/impact_flash.h"

namespace display {

void ImpactFlash::StepImpactFlash() {}

}  // namespace display
