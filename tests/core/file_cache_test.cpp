/*
 * Tests the process-wide file cache behind LoadDataFile. Loads are keyed by an upper-cased name
 * and served from memory once loaded. Entries are released by pointer or by name, and the rest
 * keep their order. Missing, irregular or oversized files are refused, as is any load once the
 * table is full. A fatal load ends the process with a Loading Error message, so those cases run as
 * death tests.
 */
#include "core/file_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/odd_files.h"
#include "support/temp_files.h"

namespace {

// Runs each test inside a scratch folder, as the program runs inside its data folder.
class FileCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache is global and may hold entries from earlier tests, so only entries added past this
    // count are released at the end.
    startCount = fileCache.count;
  }
  void TearDown() override {
    while (fileCache.count > startCount) ReleaseFile(fileCache.entries[fileCache.count - 1]->data);
  }
  // Slots are counted from startCount, and names come back upper-cased, as the cache stores them.
  std::string NameAt(int slot) { return fileCache.entries[startCount + slot]->name; }

  TempDir dir;
  CurrentDirGuard inDir{dir.Path()};
  int startCount = 0;
};

TEST_F(FileCacheTest, SecondLoadInAnyCaseIsServedFromTheCache) {
  WriteTextFile(dir.File("level0.lev"), "abc");
  int size = 0;
  unsigned char* first = LoadDataFile("level0.lev", &size, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, 3);
  std::remove(dir.File("level0.lev").c_str());  // a disk read would now fail
  int againSize = 0;
  // The file is gone from disk, so only the cache can answer, and a name in another case still
  // matches.
  EXPECT_EQ(LoadDataFile("LEVEL0.LEV", &againSize, true), first);
  EXPECT_EQ(againSize, 3);
  EXPECT_EQ(fileCache.count, startCount + 1);
}

TEST_F(FileCacheTest, ReleaseByPointerOrNameKeepsTheOrderOfTheRest) {
  for (const char* name : {"a.txt", "tree.cgo", "c.txt"}) WriteTextFile(dir.File(name), name);
  unsigned char* a = LoadDataFile("a.txt", nullptr, true);
  unsigned char* tree = LoadDataFile("tree.cgo", nullptr, true);
  LoadDataFile("c.txt", nullptr, true);

  int stranger = 0;
  // A pointer the cache never handed out is refused and leaves the table as it was.
  EXPECT_FALSE(ReleaseFile(&stranger));
  EXPECT_EQ(fileCache.count, startCount + 3);

  EXPECT_TRUE(ReleaseFileByName("Tree.cgo"));
  ASSERT_EQ(fileCache.count, startCount + 2);
  // The two remaining entries stay in their load order.
  EXPECT_EQ(NameAt(0), "A.TXT");
  EXPECT_EQ(NameAt(1), "C.TXT");
  EXPECT_FALSE(ReleaseFileByName("tree.cgo"));
  EXPECT_FALSE(ReleaseFile(tree));

  EXPECT_TRUE(ReleaseFile(a));
  EXPECT_EQ(NameAt(0), "C.TXT");
}

TEST_F(FileCacheTest, EmptyFilesLoadAndMissingOnesRegisterNothing) {
  WriteTextFile(dir.File("empty.txt"), "");
  int size = -1;
  // An empty file still loads, with a non-null pointer and a size of 0.
  EXPECT_NE(LoadDataFile("empty.txt", &size, true), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(fileCache.count, startCount + 1);

  size = 7;
  EXPECT_EQ(LoadDataFile("missing.txt", &size, false), nullptr);
  // A failed non-fatal load returns null without touching the size out-parameter or adding an
  // entry.
  EXPECT_EQ(size, 7);
  EXPECT_EQ(fileCache.count, startCount + 1);
}

TEST_F(FileCacheTest, NamesOfAnyLengthAreKeptApart) {
  // Equal in their first 127 characters: a cut key would serve one for the other.
  std::string stem(150, 'n');
  WriteTextFile(dir.File(stem + "1"), "one");
  WriteTextFile(dir.File(stem + "2"), "two");
  unsigned char* one = LoadDataFile((stem + "1").c_str(), nullptr, true);
  unsigned char* two = LoadDataFile((stem + "2").c_str(), nullptr, true);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  EXPECT_EQ(two[1], 'w');
  // Lookup compares the full upper-cased name, so a lower-case n and an upper-case N match.
  EXPECT_EQ(FindCachedFile((std::string(150, 'N') + "2").c_str())->data, two);
}

TEST_F(FileCacheTest, NormalisationCoversLatinAndCyrillicOnly) {
  char key[] = "a-z_\xE0\xFF\xDF.jpg";
  NormalizeFileKey(key);
  // Lower-case a-z and bytes 0xE0 to 0xFF drop by 0x20, while 0xDF and punctuation stay as they
  // are.
  EXPECT_STREQ(key, "A-Z_\xC0\xDF\xDF.JPG");
}

TEST_F(FileCacheTest, FullTableRefusesNewFilesWithoutLeaking) {
  WriteTextFile(dir.File("late.txt"), "late");
  static unsigned char placeholder;
  while (fileCache.count < kMaxCachedFiles) {
    // The same name registers again each time as a separate entry, all sharing one placeholder
    // pointer.
    ASSERT_TRUE(RegisterCachedFile("filler", 1, &placeholder, false));
  }
  EXPECT_FALSE(RegisterCachedFile("one-more", 1, &placeholder, false));
  // With the table full, a non-fatal load gives null and the count stays at the limit.
  EXPECT_EQ(LoadDataFile("late.txt", nullptr, false), nullptr);
  EXPECT_EQ(fileCache.count, kMaxCachedFiles);
  EXPECT_EXIT(LoadDataFile("late.txt", nullptr, true), ::testing::ExitedWithCode(1),
              "Can't load late.txt");
}

TEST_F(FileCacheTest, MissingFatalFileStopsTheProgramWithItsName) {
  EXPECT_EXIT(LoadDataFile("Gone.lev", nullptr, true), ::testing::ExitedWithCode(1),
              "Loading Error: Can't load Gone.lev...\nProgram will now stop.");
}

// A folder, a FIFO or an outsized file where content should be fails like a missing file: at
// once, registering nothing, and with the usual message when the file is needed.
TEST_F(FileCacheTest, OnlyRegularFilesOfBoundedSizeLoad) {
  ASSERT_TRUE(MakeFolder(dir.File("folder.lev")));
  ASSERT_TRUE(MakeFifo(dir.File("pipe.lev")));
  ASSERT_TRUE(MakeSparseFile(dir.File("huge.lev"), kMaxDataFileBytes + 1));
  ASSERT_TRUE(MakeSparseFile(dir.File("largest.lev"), kMaxDataFileBytes));

  EXPECT_EQ(LoadDataFile("folder.lev", nullptr, false), nullptr);
  EXPECT_WITHIN_SECONDS(5, LoadDataFile("pipe.lev", nullptr, false) == nullptr);
  EXPECT_EQ(LoadDataFile("huge.lev", nullptr, false), nullptr);
  EXPECT_EQ(fileCache.count, startCount);
  // alarm ends the child if opening the FIFO blocks, which fails the expected exit code rather
  // than hanging the run.
  EXPECT_EXIT((alarm(5), LoadDataFile("pipe.lev", nullptr, true)), ::testing::ExitedWithCode(1),
              "Loading Error: Can't load pipe.lev...\nProgram will now stop.");
  EXPECT_EXIT(LoadDataFile("huge.lev", nullptr, true), ::testing::ExitedWithCode(1),
              "Can't load huge.lev");

  int size = 0;
  // A file of exactly kMaxDataFileBytes is still within the bound and loads whole.
  unsigned char* largest = LoadDataFile("largest.lev", &size, false);
  EXPECT_NE(largest, nullptr);
  EXPECT_EQ(size, kMaxDataFileBytes);
}

}  // namespace
