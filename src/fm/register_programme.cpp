#include "fm/register_programme.h"

namespace fm {

void RegisterProgramme::LoadRegisterProgramme() {}

}  // namespace fm
