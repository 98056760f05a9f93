// vesperglen_content: paints, synthesises and writes the default installation folder.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include "content.h"
#include "byte_writer.h"
#include "content_files.h"
#include "install_files.h"
#include "picture_files.h"
#include "preview.h"
#include "sound_files.h"
#include "text_render.h"

namespace fs = std::filesystem;

namespace {

void PrintUsage() {
  std::puts(
      "usage: vesperglen_content [options] INSTALL_DIR\n"
      "Writes links.txt, ad1.bmp and the Data folder of the default scenes into INSTALL_DIR,\n"
      "and INSTALL_DIR/registry.reg naming INSTALL_DIR as the installation folder.\n"
      "  --registry FILE DIR  write only the registry file, naming DIR (used by the install step)\n"
      "  --preview DIR        also composite every scene as the engine draws it, as DIR/sceneN.png\n"
      "  --icon FILE          also write the program icon (16, 32 and 48 px)\n"
      "  --help               this text");
}

// Encodes each painted picture under its stored name and writes the already encoded files as they
// are. Then scene i gets a background _a_back<i>.jpg at quality 93 and a level<i>.lev, so the two
// share an index.
bool WritePictures(const std::string& dataDir, const Content& content) {
  bool ok = true;
  for (const Picture& picture : content.pictures) {
    EncodedFile file = EncodePicture(picture.entry, StoredName(picture.file, picture.format), picture.format, picture.image);
    // The write comes before `&& ok`, so every file is attempted even after an earlier failure; an
    // empty encoding is not written and counts as a failure.
    ok = !file.bytes.empty() && WriteWholeFile(dataDir + "/" + file.name, file.bytes) && ok;
  }
  for (const EncodedFile& file : content.files)
    ok = !file.bytes.empty() && WriteWholeFile(dataDir + "/" + file.name, file.bytes) && ok;
  for (size_t i = 0; i < content.scenes.size(); ++i) {
    ok = WriteAlphaJpeg(dataDir + "/_a_back" + std::to_string(i) + ".jpg", content.scenes[i].background, 93) && ok;
    ok = WriteLevel(dataDir + "/level" + std::to_string(i) + ".lev", content.scenes[i]) && ok;
  }
  return ok;
}

bool WritePreviews(const std::string& dir, const Content& content) {
  fs::create_directories(dir);
  bool ok = true;
  for (size_t i = 0; i < content.scenes.size(); ++i)
    ok = WritePng(dir + "/scene" + std::to_string(i) + ".png", CompositeScene(content, content.scenes[i], 20000)) && ok;
  return ok;
}

// Creating Data/Sounds also creates Data, which the writers below fill. Each step runs even when
// an earlier one failed, and the result is false if any did.
bool WriteInstallation(const std::string& installDir, const Content& content) {
  std::string dataDir = installDir + "/Data";
  fs::create_directories(dataDir + "/Sounds");
  bool ok = WritePictures(dataDir, content);
  ok = WriteObjectList(dataDir, content) && ok;
  ok = WriteModels(dataDir) && ok;
  ok = WriteFontFiles(dataDir) && ok;
  ok = WritePreviewPicture(dataDir, content) && ok;
  ok = WriteLinks(installDir) && ok;
  ok = WriteLinkPicture(installDir, content) && ok;
  // The registry names the absolute, lexically normalised folder, so a relative argument such as
  // out/../inst is written as a full path ending in inst.
  ok = WriteRegistry(installDir + "/registry.reg", fs::absolute(installDir).lexically_normal().string(), content) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string installDir, previewDir, iconPath, registryPath, registryDir;
  // Options that take values only match when enough arguments follow. The first argument not
  // starting with '-' is the folder; anything else, including a second folder, prints usage and
  // exits with 2.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage();
      return 0;
    } else if (arg == "--preview" && i + 1 < argc) {
      previewDir = argv[++i];
    } else if (arg == "--icon" && i + 1 < argc) {
      iconPath = argv[++i];
    } else if (arg == "--registry" && i + 2 < argc) {
      registryPath = argv[++i];
      registryDir = argv[++i];
    } else if (arg[0] != '-' && installDir.empty()) {
      installDir = arg;
    } else {
      PrintUsage();
      return 2;
    }
  }
  // Registry-only mode applies only when no folder is given. With a folder, --registry is ignored
  // and WriteInstallation writes INSTALL_DIR/registry.reg itself.
  if (!registryPath.empty() && installDir.empty()) {
    // Only the counts and ambient kinds are needed; no picture is painted.
    return WriteRegistry(registryPath, registryDir, SceneSummary()) ? 0 : 1;
  }
  if (installDir.empty()) {
    PrintUsage();
    return 2;
  }
  // Returns 1 before anything is written when the font cannot be loaded.
  if (!LoadTextFont()) return 1;
  auto start = std::chrono::steady_clock::now();
  // Sound is synthesised beside the painting; neither waits for the other.
  fs::create_directories(installDir + "/Data/Sounds");
  // installDir is captured by reference; sound.get() below waits for the task before main returns,
  // so the string outlives it.
  auto sound = std::async(std::launch::async, [&installDir] {
    return WriteSounds(installDir + "/Data/Sounds") && WriteMusic(installDir + "/Data", kMusicName);
  });
  Content content = BuildContent();
  bool ok = WriteInstallation(installDir, content);
  // get() is evaluated first, so the sound task is always joined and its failure counted, even
  // when the installation failed.
  ok = sound.get() && ok;
  if (!previewDir.empty()) ok = WritePreviews(previewDir, content) && ok;
  if (!iconPath.empty()) ok = WriteIconFile(iconPath, content) && ok;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("vesperglen_content: %zu pictures, %zu scenes in %.1f s\n", content.pictures.size(),
              content.scenes.size(), seconds);
  // Exits with 0 only when every step succeeded and 1 otherwise; usage errors exit earlier with 2.
  return ok ? 0 : 1;
}
