// Stand-in for the runtime library's low-level file input and its folder listing by wildcard
// (_findfirst family) on Linux.
//
// _open opens regular files only, for reading: a folder fails with EACCES as on Windows, and so
// does what Windows has no files of (a FIFO, a socket, a device), without waiting for a writer.
// Backslashes in a name are tried as slashes when the name as given does not exist.
//
// The listing gives the regular files of one folder whose names match the pattern's wildcards
// (* and ?, ASCII case-insensitive as on Windows), in the order the folder lists them.
#pragma once
#include <stdint.h>
#include <time.h>

#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

#define _O_RDONLY 0x0000
#define _O_BINARY 0x8000

// -1 (errno set) when the file cannot be opened; only _O_RDONLY is supported.
int _open(const char* path, int flags);
int _read(int file, void* buffer, unsigned count);
int _close(int file);
// The new position, or -1; `origin` is SEEK_SET, SEEK_CUR or SEEK_END.
int64_t _lseeki64(int file, int64_t offset, int origin);
// The file's length in bytes, -1 on failure.
int64_t _filelengthi64(int file);

struct _finddata_t {
  unsigned attrib;
  time_t time_create;
  time_t time_access;
  time_t time_write;
  unsigned long size;
  char name[260];
};

// Returns a search handle, or -1 (errno ENOENT) when nothing matches.
intptr_t _findfirst(const char* pattern, struct _finddata_t* data);
// Returns 0 and fills `data` with the next match, or -1 when there is none.
int _findnext(intptr_t handle, struct _finddata_t* data);
int _findclose(intptr_t handle);
