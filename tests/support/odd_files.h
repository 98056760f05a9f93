// What a broken installation puts where a content file should be: a folder, a FIFO, or a file
// far larger than any content (sparse, so it costs no disk).
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Bytes already in the file stay; the rest up to `size` is a hole that reads as zeros.
inline bool MakeSparseFile(const std::string& path, long long size) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (file < 0) return false;
  const bool sized = ftruncate(file, off_t(size)) == 0;
  return close(file) == 0 && sized;
}

inline bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

inline bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

// Runs `body` in a death-test child that the alarm ends after `seconds`: a reader that waits on a
// FIFO for ever then fails the test instead of hanging the run. Exits 0 when body returns true.
#define EXPECT_WITHIN_SECONDS(seconds, body)                                    \
  EXPECT_EXIT(                                                                 \
      {                                                                        \
        alarm(seconds);                                                        \
        _exit((body) ? 0 : 2);                                                 \
      },                                                                       \
      ::testing::ExitedWithCode(0), "")
