// The idle watcher, `vesperglen --idle`: the exit status of a run that stays until the session ends.
#pragma once

int IdleWatch(int argc, char** argv);
