#pragma once

namespace aerostep {

// Clears the upper halves of the AVX registers (vzeroupper) when the CPU has
// them. Code run at start-up by the GUI libraries can leave them dirty, and
// threads created afterwards inherit that state; each later call between our
// SSE code and the AVX code paths of the maths library then pays a penalty
// that makes exp and log about twenty times slower.
void ClearUpperVectorState();

}  // namespace aerostep
