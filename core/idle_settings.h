// The idle watcher's settings, stored on the saver's key beside its own: read here and handed to
// the watcher as hints (hints.h), so that it knows no value name of ours.
#pragma once

// Reads "idletimeout", "locktimeout" (seconds), "lockcommand" and "idleatlogin", puts --timeout
// over "idletimeout" for this run (it is never stored), and sets the idle hints from them.
void HandIdleSettingsDown();
