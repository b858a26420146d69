// Free helpers of the fixed-function material and colour code.
#pragma once

// The alpha of a colour's transparency byte (bits 24 to 31): 0 is opaque
// (1.0), 255 is drawn half transparent (0.5).
float BlendFactor(unsigned long colour);
