#!/usr/bin/env python3
"""Renames symbols (whole words) and moves files so that names say where they live.

    python3 tools/rename_symbols.py <worktree-root>             rename and move, list what changed
    python3 tools/rename_symbols.py <worktree-root> --dry-run   list what would change, touch nothing
    python3 tools/rename_symbols.py <worktree-root> --check     list Win32-named definitions outside
                                                                platform/win32/ that the table misses

The table below is the one record of every rename, so a branch cut before it can be brought over by
running the same script on it: a name is replaced as a whole word (not inside a longer name) in
*.cpp *.h *.c *.cmake CMakeLists.txt *.sh *.py *.md, every folder but build trees and .git. Moves are
made with `git mv` (so merges follow them) and every mention of the old path is rewritten. Running
it again changes nothing.

Bringing a branch cut before the rename over: on that branch run the script, commit, then
`git merge -s ours <rename commit>`: the rename commit holds nothing but this script's output, which
the branch now holds too, so the later merge into main takes the branch's files without conflicts
over renamed lines.

Prefixes: Win32 for the Win32 API and its stand-in (platform/win32/); Winsys for the window-system
layer (platform/winsys/), whatever header declares it; Linux for the Linux process (platform/linux/).
"""
import argparse
import os
import re
import subprocess
import sys

RENAMES = {
    # The window-system layer: frame pacing, frame placement, the device's frames, the drivers.
    "Win32AllocateSharedFrame": "WinsysAllocateSharedFrame",
    "Win32ChooseFrameRateCap": "WinsysChooseFrameRateCap",
    "Win32DeviceSurface": "WinsysDeviceSurface",
    "Win32DeviceSurfaceCommitting": "WinsysDeviceSurfaceCommitting",
    "Win32DeviceSurfaces": "WinsysDeviceSurfaces",
    "Win32FillOutside": "WinsysFillOutside",
    "Win32FindNativeWindow": "WinsysFindNativeWindow",
    "Win32FitInside": "WinsysFitInside",
    "Win32FramePlacement": "WinsysFramePlacement",
    "Win32FrameRateCap": "WinsysFrameRateCap",
    "Win32FrameSeen": "WinsysFrameSeen",
    "Win32FrameWait": "WinsysFrameWait",
    "Win32FullScreenClientSize": "WinsysFullScreenClientSize",
    "Win32FreeSharedFrame": "WinsysFreeSharedFrame",
    "Win32HasDisplay": "WinsysHasDisplay",
    "Win32InitVideo": "WinsysInitVideo",
    "Win32NativeWindow": "WinsysNativeWindow",
    "Win32NextSharedFrame": "WinsysNextSharedFrame",
    "Win32NoteDeviceFrame": "WinsysNoteDeviceFrame",
    "Win32PaceFrame": "WinsysPaceFrame",
    "Win32PacedFrameRate": "WinsysPacedFrameRate",
    "Win32PlaceFrame": "WinsysPlaceFrame",
    "Win32PlaceFrameInOutput": "WinsysPlaceFrameInOutput",
    "Win32PresentDirtySurfaces": "WinsysPresentDirtySurfaces",
    "Win32PresentSurface": "WinsysPresentSurface",
    "Win32PumpEvents": "WinsysPumpEvents",
    "Win32Rect": "WinsysRect",
    "Win32SaverHostWindowId": "WinsysSaverHostWindowId",
    "Win32SetStoredMaxFps": "WinsysSetStoredMaxFps",
    "Win32ShowChangedFrame": "WinsysShowChangedFrame",
    "Win32ShowFrame": "WinsysShowFrame",
    "Win32SurfacePointFromSdl": "WinsysSurfacePointFromSdl",
    "Win32WindowFromSdlId": "WinsysWindowFromSdlId",
    "Win32X11ConnectionFd": "WinsysX11ConnectionFd",
    # The Linux process: its signal handling.
    "Win32InstallSignalHandlers": "LinuxInstallSignalHandlers",
    "Win32SignalFd": "LinuxSignalFd",
    "Win32SignalPending": "LinuxSignalPending",
    "Win32TakeSignal": "LinuxTakeSignal",
}

# (old path, new path) from the worktree's root; empty folders left behind are removed.
MOVES = []

# Win32-named, not in the Win32 stand-in, and left alone here on purpose: the command-line options
# and the view switches are being reworked elsewhere. --check does not list them. (Some names in
# the table are not in every tree; where a name is missing, nothing changes.)
LEFT_ALONE = {
    "Win32Options", "Win32ParseOptions", "Win32ParseWindowId", "Win32CommandLineOptions",
    "Win32SetCommandLineOptions", "Win32OptionsHelp", "Win32PatchReadSettings", "Win32SettingsRead",
    "Win32UnpatchWrittenSettings", "Win32SettingsInPlaceOfNone", "Win32ApplyStoredFit",
    "Win32CommandLineFit", "Win32StoredNumber", "Win32SetFillScreen", "Win32FillsScreen", "Win32SetWideView",
    "Win32WideView",
}

SUFFIXES = (".cpp", ".h", ".c", ".cmake", ".sh", ".py", ".md")
NAMES = ("CMakeLists.txt",)
SELF = "rename_symbols.py"


def text_files(root):
    for top, dirs, files in os.walk(root):
        rel = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs if d != ".git" and not (rel == "." and d.startswith("build"))
                         and not os.path.exists(os.path.join(top, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name != SELF and (name.endswith(SUFFIXES) or name in NAMES):
                yield os.path.join(top, name)


def word_pattern(words):
    alternatives = "|".join(re.escape(w) for w in sorted(words, key=len, reverse=True))
    return re.compile(r"(?<![A-Za-z0-9_])(" + alternatives + r")(?![A-Za-z0-9_])")


def path_pattern(paths):
    # A path as it is written in includes, CMake lists and prose: not part of a longer path.
    alternatives = "|".join(re.escape(p) for p in sorted(paths, key=len, reverse=True))
    return re.compile(r"(?<![\w.-])(?<![\w.-]/)(" + alternatives + r")(?![A-Za-z0-9_])")


def move_files(root, dry_run):
    for old, new in MOVES:
        source, target = os.path.join(root, old), os.path.join(root, new)
        if not os.path.exists(source):
            if not os.path.exists(target):
                print(f"move {old}: not found, skipped")
            continue
        if os.path.exists(target):
            print(f"move {old}: {new} exists already, skipped")
            continue
        print(f"move {old} -> {new}")
        if dry_run:
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if subprocess.run(["git", "-C", root, "mv", old, new]).returncode != 0:
            os.rename(source, target)
        folder = os.path.dirname(source)
        while folder != root and os.path.isdir(folder) and not os.listdir(folder):
            os.rmdir(folder)
            folder = os.path.dirname(folder)


def rewrite(root, dry_run):
    names = word_pattern(RENAMES)
    paths = path_pattern(old for old, _ in MOVES) if MOVES else None
    new_paths = dict(MOVES)
    total = 0
    for path in text_files(root):
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (UnicodeDecodeError, OSError):
            continue
        changed, count = names.subn(lambda m: RENAMES[m.group(1)], text)
        if paths is not None:
            changed, moved = paths.subn(lambda m: new_paths[m.group(1)], changed)
            count += moved
        if count == 0:
            continue
        total += count
        print(f"{os.path.relpath(path, root)}: {count}")
        if not dry_run:
            with open(path, "w", encoding="utf-8") as f:
                f.write(changed)
    print(f"{total} replacements")


# A type, or a function with its body (a declaration of a stand-in's call elsewhere is no definition).
DEFINITION = re.compile(r"^(?:struct|enum(?: class)?|class|using)\s+(Win32\w+)"
                        r"|^[A-Za-z][\w:<>,*& ]*?\b(Win32\w+)\([^;{]*\{", re.M)


def check(root):
    found = 0
    for path in text_files(root):
        rel = os.path.relpath(path, root)
        if not rel.endswith((".cpp", ".h")) or rel.startswith(("platform/win32/", "tests/")):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in DEFINITION.finditer(text):
            name = match.group(1) or match.group(2)
            if name not in LEFT_ALONE:
                line = text.count("\n", 0, match.start()) + 1
                print(f"{rel}:{line}: {name}")
                found += 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root", help="the worktree's top folder")
    parser.add_argument("--dry-run", action="store_true", help="list what would change, touch nothing")
    parser.add_argument("--check", action="store_true", help="list Win32-named definitions the table misses")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if not os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        sys.exit(f"{root}: no CMakeLists.txt, not a worktree's top folder")
    if args.check:
        sys.exit(1 if check(root) else 0)
    move_files(root, args.dry_run)
    rewrite(root, args.dry_run)


if __name__ == "__main__":
    main()
