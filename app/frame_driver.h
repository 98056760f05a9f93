// The frame driver: one frame of the full-screen saver, the blank start frame, and the scene's
// set-up before the first frame and shutdown after the last.
#pragma once
void RunFrame();
void DrawBlankFrame();
bool InitScene();
void ShutdownScene();
