#pragma once

// Printed by Tools/Maths_Constants (MPFR): pi/2 and log(2), each the nearest
// double and the nearest double to what it leaves; pi/2 again as two doubles
// of 33 bits and the nearest double to the rest.

#include "Double_Double.h"

namespace Show_Maths {

constexpr Double_Double Half_Pi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double Half_Pi_Parts[3] = {0x1.921fb544p+0, 0x1.0b4611a6p-34, 0x1.3198a2e037073p-69};
constexpr Double_Double Log_2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

} // namespace Show_Maths
