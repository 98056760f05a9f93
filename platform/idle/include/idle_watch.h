// The idle watcher (`--idle`, `--autostart`), on both platforms: stays in the user's session and
// shows the saver once the desktop has been idle for the time the idle hints give (hints.h), which
// the system sets from its settings first. Only Wayland sessions have one; elsewhere it says so.
#pragma once

// The exit status of a run that stays until the session ends.
int IdleWatch();
