/*
 * Loads whole files into malloc'd buffers and indexes them in a fixed table of heap entries keyed
 * by upper-cased names. LoadDataFile looks the name up first and reads the disk only on a miss,
 * then registers the new buffer. ReleaseFile and ReleaseFileByName free an entry and close the
 * gap. Fatal failures go through StopOnUnloadableFile and StopLoading, which append
 * contentSearchNote to the message and end the process.
 */
#include "core/file_cache.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

FileCache fileCache;
char contentSearchNote[kContentSearchNoteSize];

namespace {

char* NormalizedCopy(const char* name) {
  size_t length = std::strlen(name);
  char* key = static_cast<char*>(std::malloc(length + 1));
  if (key == nullptr) return nullptr;
  std::memcpy(key, name, length + 1);
  NormalizeFileKey(key);
  return key;
}

unsigned char NormalizedByte(unsigned char c) {
  // Subtracting 0x20 maps 'a'..'z' to 'A'..'Z' and 0xE0..0xFF to 0xC0..0xDF, while other bytes,
  // zero included, stay as they are; for example 'q' (0x71) becomes 'Q' (0x51).
  return ((c >= 'a' && c <= 'z') || c >= 0xE0) ? static_cast<unsigned char>(c - 0x20) : c;
}

// Compares without copying, so names of any length work.
bool KeyEquals(const char* key, const char* name) {
  // The stored key is already normalised, so only the name's bytes are mapped. Reaching a shared
  // zero means both strings ended together.
  for (;; key++, name++) {
    unsigned char c = NormalizedByte(static_cast<unsigned char>(*name));
    if (static_cast<unsigned char>(*key) != c) return false;
    if (c == 0) return true;
  }
}

void RemoveEntry(int slot) {
  FileCacheEntry* entry = fileCache.entries[slot];
  if (entry->owned) std::free(entry->data);
  std::free(entry->name);
  delete entry;
  // Shifting the later pointers down by one keeps the table dense and in order. For example, with
  // count 5 and slot 1, the pointers in slots 2..4 move to slots 1..3.
  std::memmove(&fileCache.entries[slot], &fileCache.entries[slot + 1],
               sizeof(fileCache.entries[0]) * size_t(fileCache.count - slot - 1));
  fileCache.count--;
  fileCache.entries[fileCache.count] = nullptr;
}

bool ReadExactly(int file, unsigned char* data, long long size) {
  while (size > 0) {
    // _read takes an unsigned count, and size never exceeds kMaxDataFileBytes here, so the cast
    // does not cut it. A zero or negative result, meaning an early end of file or an error, fails
    // the whole read.
    const int got = _read(file, data, unsigned(size));
    if (got <= 0) return false;
    data += got;
    size -= got;
  }
  return true;
}

// Reads the whole file into a new buffer of exactly its size, or fails without leaking. Only a
// regular file of at most kMaxDataFileBytes is read (the platform's _open takes nothing else).
unsigned char* ReadWholeFile(const char* name, int* length) {
  const int file = _open(name, _O_RDONLY | _O_BINARY);
  if (file < 0) return nullptr;
  const long long size = _filelengthi64(file);
  unsigned char* data = nullptr;
  if (size >= 0 && size <= kMaxDataFileBytes) {
    // malloc(0) may return null: allocate one byte so an empty file still has a buffer.
    data = static_cast<unsigned char*>(std::malloc(size_t(size) + 1));
    if (data != nullptr && !ReadExactly(file, data, size)) {
      std::free(data);
      data = nullptr;
    }
  }
  _close(file);
  *length = int(size);
  return data;
}

unsigned char* LoadFailed(const char* name, bool fatal) {
  if (!fatal) return nullptr;
  // StopOnUnloadableFile never returns, so the fatal path needs no return value.
  StopOnUnloadableFile(name);
}

}  // namespace

void StopOnUnloadableFile(const char* name) {
  // The name may be of any length: size the message to it.
  static const char kFormat[] = "Can't load %s...\nProgram will now stop.";
  size_t size = std::strlen(name) + sizeof kFormat;
  char* message = static_cast<char*>(std::malloc(size));
  if (message != nullptr) std::snprintf(message, size, kFormat, name);
  StopLoading(message != nullptr ? message : "Can't load file.", "Loading Error", MB_ICONERROR);
}

void StopLoading(const char* text, const char* caption, unsigned type) {
  // The buffer is sized for both strings plus the terminator, so snprintf never cuts. If the
  // allocation fails, the text is shown alone.
  size_t size = std::strlen(text) + std::strlen(contentSearchNote) + 1;
  char* message = static_cast<char*>(std::malloc(size));
  if (message != nullptr) std::snprintf(message, size, "%s%s", text, contentSearchNote);
  MessageBoxA(nullptr, message != nullptr ? message : text, caption, type);
  ExitProcess(1);
}

void NormalizeFileKey(char* text) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; p++) {
    *p = NormalizedByte(*p);
  }
}

FileCacheEntry* FindCachedFile(const char* name) {
  for (int i = 0; i < fileCache.count; i++) {
    if (KeyEquals(fileCache.entries[i]->name, name)) return fileCache.entries[i];
  }
  return nullptr;
}

bool RegisterCachedFile(const char* name, int size, unsigned char* data, bool owned) {
  if (fileCache.count >= kMaxCachedFiles) return false;
  char* key = NormalizedCopy(name);
  if (key == nullptr) return false;
  auto* entry = new (std::nothrow) FileCacheEntry{key, size, data, static_cast<unsigned char>(owned ? 1 : 0)};
  if (entry == nullptr) {
    std::free(key);
    return false;
  }
  fileCache.entries[fileCache.count++] = entry;
  return true;
}

unsigned char* LoadDataFile(const char* name, int* size, bool fatal) {
  if (FileCacheEntry* entry = FindCachedFile(name)) {
    if (size != nullptr) *size = entry->size;
    return entry->data;
  }
  // Fullness is checked before reading, so a miss never reads a file the table could not keep.
  if (fileCache.count >= kMaxCachedFiles) {
    std::fprintf(stderr, "File cache full (%d files): %s not loaded\n", kMaxCachedFiles, name);
    return LoadFailed(name, fatal);
  }
  int length = 0;
  unsigned char* data = ReadWholeFile(name, &length);
  if (data == nullptr) return LoadFailed(name, fatal);
  // On a failed registration the buffer is freed here, because no entry owns it yet.
  if (!RegisterCachedFile(name, length, data, true)) {
    std::free(data);
    return LoadFailed(name, fatal);
  }
  if (size != nullptr) *size = length;
  return data;
}

bool ReleaseFile(const void* data) {
  for (int i = 0; i < fileCache.count; i++) {
    if (fileCache.entries[i]->data == data) {
      RemoveEntry(i);
      return true;
    }
  }
  return false;
}

bool ReleaseFileByName(const char* name) {
  for (int i = 0; i < fileCache.count; i++) {
    if (KeyEquals(fileCache.entries[i]->name, name)) {
      RemoveEntry(i);
      return true;
    }
  }
  return false;
}
