#pragma once

// Which frames start a flash: a sudden rise of the whole frame's mean
// brightness that stands out of the changes around it.

#include "Frame_Light.h"

#include <cstddef>
#include <vector>

// The rules, each against a way the show's pictures change without a flash:
// - a rise of at least one level in one frame, within one scene; a scene's
//   first frames are its entrance, not a flash (the warped picture fades in
//   from black);
// - more than twice the local noise, the 90th percentile of the frame-to-
//   frame changes over half a second either side (the tunnel's and the
//   vortices' continuous motion);
// - sudden: at least twice the rise of the frame before (the tunnel's
//   camera drifting brighter over several frames);
// - held: the next frame keeps at least a third of it (the warped band's
//   inversion lasts one frame and is random by design); when that inversion
//   falls on a flash's white frame, the light falls twice, suddenly (above
//   the noise and by a tenth of the rise), before it rises, and the flash
//   is taken from the inverted frame;
// - one onset per flash: rises within four frames after one are that flash
//   still growing; the show never flashes twice within a row (5.3 frames).
std::vector<size_t> Flash_Onsets(const std::vector<Frame_Light>& frames);
