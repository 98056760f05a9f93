// The registry's files: where they are, reading each once per change, and saving the user's.
//
// The user's file ($VESPERGLEN_REGISTRY, else $XDG_CONFIG_HOME/vesperglen/registry.reg, else
// ~/.config/vesperglen/registry.reg) takes every write. The machine file is installed with the
// program ($VESPERGLEN_MACHINE_REGISTRY, else the first of <exe dir>/share/vesperglen/registry.reg,
// <exe dir>/../share/vesperglen/registry.reg, /etc/vesperglen/registry.reg).
//
// Each file is parsed once and again only when it changes (device, inode, size, modification
// time). Each write replaces the user's file atomically where it can (temporary file, flush,
// sync, rename),
// keeping every key and value it holds and the file's mode and owner; through a symbolic link it
// replaces the link's target. A file that cannot be read or parsed, or is not a regular file,
// counts as holding no keys, is said once on stderr, and is never written over; nor is a file
// made read-only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <string>

#include "platform/win32/registry/reg_text.h"

// What tells a file apart from its earlier self without reading it.
struct FileStamp {
  int error;  // of stat: 0, or ENOENT for a missing file
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
};

// The last parse of a file, kept until the file changes.
struct ParsedFile {
  bool filled;
  std::string path;
  FileStamp stamp;
  RegFile file;
  std::string said;  // the last problem said of it
};

extern ParsedFile userFile, machineFile;

const std::string& UserFilePath();
// Empty when there is none.
const std::string& MachineFilePath();

// The file as last parsed, parsed again only when it has changed.
const RegFile& ReadRegFile(const std::string& path, ParsedFile* parsed);
// A crash or a full disk leaves either the old file or the new one, never half of one; where a
// rename cannot replace the file (bind-mounted on its own, a folder this user may not write) it
// is written over in place, which is said once. What the file could not hold or read back as it
// was is refused (ERROR_NOT_ENOUGH_QUOTA, ERROR_INVALID_PARAMETER) and nothing is written. On
// success what was written stands as the file's parse: it needs none. Savers take turns (a lock
// on the file's folder), and one that finds the file changed since it read it lays its own
// changes over what the other saved, so neither loses the other's keys.
LSTATUS SaveRegFile(ParsedFile* parsed, RegFile file);

// How a save replaces the file: rename(), but tests make it fail as it fails where it cannot.
extern int (*regRename)(const char* from, const char* to);
