#pragma once

// Whether this processor has the wider vectors that the fast drawing paths
// choose at run time; never, where there are no x86 vectors at all.
bool Has_Avx2();
bool Has_Avx512(); // the 32-bit and the byte and word instructions both
