// Stand-in for shell32's ShellExecuteA on Linux: "open" hands the file or address to xdg-open
// (started with an argument vector, never a shell) and reports a failure it sees at once.
#pragma once
#include <windows.h>

#define SE_ERR_NOASSOC 31

HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT showCommand);
