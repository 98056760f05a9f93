/*
 * Picks the content folder by probing for two marker files. It tries installDir as read from the
 * registry first, then the executable's own folder. When neither holds them, contentSearchNote
 * records the places searched.
 */
#include "core/content_folder.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/file_cache.h"
#include "core/settings.h"

namespace {

bool HoldsFile(const char* folder, const char* name) {
  char path[kDataDirSize + 32];
  std::snprintf(path, sizeof path, "%s\\%s", folder, name);
  // Opening read-only and closing at once shows that the file exists and opens, without reading
  // any of it.
  const int file = _open(path, _O_RDONLY | _O_BINARY);
  if (file < 0) return false;
  _close(file);
  return true;
}

bool HoldsContent(const char* folder) {
  return folder[0] != '\0' && HoldsFile(folder, "links.txt") && HoldsFile(folder, "Data\\gameobjs.txt");
}

// The folder of the running executable, without its last separator; empty when its path is
// unknown or too long for installDir.
void ExecutableFolder(char* folder) {
  char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  folder[0] = '\0';
  // A length equal to the buffer size means the path was cut short, so it counts as unknown.
  if (length == 0 || length >= sizeof path) return;
  char* cut = nullptr;
  for (char* p = path; *p != '\0'; p++) {
    if (*p == '\\' || *p == '/') cut = p;
  }
  // The path is cut at its last separator of either kind. A folder of 256 characters or more would
  // not fit installDir, so it stays empty.
  if (cut == nullptr || cut - path >= kNameSize) return;
  *cut = '\0';
  std::strcpy(folder, path);
}

void NoteSearchedFolders(const char* exeFolder) {
  static const char kContent[] = "\n\nThe content (links.txt and Data\\gameobjs.txt) was looked for";
  if (installDir[0] != '\0') {
    std::snprintf(contentSearchNote, sizeof contentSearchNote,
                  "%s in:\n%s (the registry's \"dir\")\n%s (the saver's own folder)", kContent,
                  installDir, exeFolder);
  } else {
    std::snprintf(contentSearchNote, sizeof contentSearchNote,
                  "%s in %s (the saver's own folder); the registry names no folder (\"dir\").",
                  kContent, exeFolder);
  }
}

}  // namespace

void ChooseInstallDir() {
  contentSearchNote[0] = '\0';
  if (HoldsContent(installDir)) return;
  char exeFolder[kNameSize];
  ExecutableFolder(exeFolder);
  if (HoldsContent(exeFolder)) {
    std::strcpy(installDir, exeFolder);
    return;
  }
  NoteSearchedFolders(exeFolder);
}
