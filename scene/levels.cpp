/*
 * Reads the level files into the placement table. LoadSceneData loads the object list and then
 * every level file through LoadDataFile. LoadPlacements later fetches one scene's file from that
 * cache, and ReadPlacements decodes its records, matching each record's name against the object
 * list.
 */
#include "scene/levels.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/binary_reader.h"
#include "core/file_cache.h"
#include "core/message_pump.h"
#include "core/random.h"
#include "core/settings.h"
#include "data/object_list.h"
#include "draw/texture_manager.h"

PlacementTable placementTable;
int shownScene = 0;
int nextScene = 0;

namespace {

ObjectListEntry* FindLastEntry(const ObjectList& list, const unsigned char* nameField) {
  // The 33rd byte stays zero, so a 32-byte name without a terminator still ends.
  char name[33] = {};
  std::memcpy(name, nameField, 32);
  ObjectListEntry* found = nullptr;
  for (int i = 0; i < list.count; i++) {
    // Each match overwrites the last one, so a later duplicate name wins.
    if (std::strcmp(list.entries[i].name, name) == 0) {
      found = const_cast<ObjectListEntry*>(&list.entries[i]);
    }
  }
  return found;
}

int RecordCount(const unsigned char* data, int size) {
  if (size < kLevelHeaderSize) return 0;
  int count = ReadLittleInt32(data + 64);
  // Example: a 273-byte file is 68 + 3 * 65 + 10, so a header N of 5 gives 3 complete records.
  int complete = (size - kLevelHeaderSize) / kLevelRecordSize;
  if (count > complete) count = complete;
  if (count > kMaxPlacements) count = kMaxPlacements;
  return count < 0 ? 0 : count;
}

void LevelFileName(char* name, int size, int scene) {
  std::snprintf(name, size_t(size), "level%i.lev", scene);
}

}  // namespace

int SceneCount() {
  int count = extendedSettings.sceneCount;
  if (count < 1) return 1;
  return count > kMaxScenes ? kMaxScenes : count;
}

int StartScene() {
  int scene = settings.startScene;
  return scene >= 0 && scene < SceneCount() ? scene : 0;
}

void ReadPlacements(PlacementTable* table, const ObjectList& list, const unsigned char* data,
                    int size, bool keepTimers) {
  table->placementCount = RecordCount(data, size);
  for (int i = 0; i < table->placementCount; i++) {
    const unsigned char* record = data + kLevelHeaderSize + i * kLevelRecordSize;
    Placement& slot = table->placements[i];
    slot.entry = FindLastEntry(list, record);
    slot.rect.Set(ReadLittleFloat(record + 32), ReadLittleFloat(record + 36), ReadLittleFloat(record + 40),
                  ReadLittleFloat(record + 44));
    slot.angle = ReadLittleFloat(record + 48);
    slot.params.Set(ReadLittleFloat(record + 52), ReadLittleFloat(record + 56));
    slot.mirror = record[60];
    slot.behind = ReadLittleInt32(record + 61);
    // With keepTimers the timer carries over from the slot's previous placement.
    if (!keepTimers) slot.timer = RandomUnit(500.0f);
    // Cleared so that the next animated pass decides anew.
    slot.animated = 0;
  }
}

void LoadSceneData() {
  LoadObjectList();
  LoadLevelFiles();
}

void LoadLevelFiles() {
  // Both the scene count and the quit check are read again on every step.
  for (int scene = 0; scene < SceneCount() && !QuitPending(); scene++) {
    char name[32];
    LevelFileName(name, sizeof name, scene);
    LoadDataFile(name, nullptr, true);
  }
}

void LoadPlacements(int scene, bool keepTimers) {
  char name[32];
  LevelFileName(name, sizeof name, scene);
  int size = 0;
  unsigned char* data = LoadDataFile(name, &size, true);
  ReadPlacements(&placementTable, objectList, data, size, keepTimers);
}
