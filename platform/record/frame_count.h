// Frames shown, counted for checks and benchmarks, whatever the window system. With
// VESPERGLEN_FRAME_COUNT naming a file, the file holds the count on its first line, then when the
// window last went out of sight or back ("window unseen after N frames") and the outputs the
// driver draws on ("output WxH pixels, WxH logical"). It is rewritten at most once a second as
// frames come, at once when the window goes out of sight or back, and at the end of the run.
#pragma once

struct FrameCountOutput {
  int pixelWidth, pixelHeight;
  int logicalWidth, logicalHeight;
  bool drawnByDevice;  // the GPU device draws into the output itself
};

// A frame was handed to a window that is seen.
void FrameCountShown();
// The window went out of sight (false) or came back.
void FrameCountSeen(bool seen);
// The outputs the frames go to, where the window system has several; kept until the next call.
void FrameCountOutputs(const FrameCountOutput* outputs, int count);
// The run ends: the file gets its last figures.
void FrameCountEnd();
// The frames counted so far.
unsigned FramesShown();
