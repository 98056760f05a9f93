// The thread's messages, for the main loop and for the long work before it.
#pragma once

// Takes one waiting message, if any: WM_QUIT sets quitRequested, anything else goes to its
// window. False when none was waiting.
bool HandleNextMessage();

// Handles the messages already waiting, never waiting for one, and tells whether the run is to
// end. Start-up asks between its steps, so a saver told to go while it loads goes at once.
bool QuitPending();
