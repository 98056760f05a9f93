// The AVX2 span kernels, for pixel_spans.cpp to hand out; see pixel_spans.h for what they do.
#pragma once
#include "platform/d3d8/soft/pixel_spans.h"

// Null when the build has no AVX2 kernels. Whether the processor runs them is the caller's
// question.
ShadeSpanFunction PickWrapShaderAvx2(bool linear, bool mipBlend, SpanDiffuse diffuse, SpanBlend blend);
