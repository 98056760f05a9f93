#include "draw/texture_manager.h"

#include "d3dx8.h"
#include "core/file_cache.h"
#include "core/settings.h"
#include "render/device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

TextureManager textureManager;
bool largePictures = false;

bool LargePictureName(const char* name, char* large, int size) {
  const char* dot = std::strrchr(name, '.');
  int stem = dot != nullptr ? int(dot - name) : int(std::strlen(name));
  int written = std::snprintf(large, size_t(size), "%.*s@2x%s", stem, name, dot != nullptr ? dot : "");
  return written > 0 && written < size;
}

bool NamesLargePicture(const char* fileName) {
  const char* at = std::strstr(fileName, "@2x");
  return at != nullptr && (at[3] == '\0' || at[3] == '.');
}

namespace {

// The alpha plane that follows the picture in an alpha-JPEG file, one byte per picture pixel.
struct AlphaPlane {
  const BYTE* bytes;
  int64_t size;
  int width;
  int height;
};

void ShowTextureMessage(const char* format, const char* name, const char* caption) {
  char text[512];
  std::snprintf(text, sizeof text, format, name);
  MessageBoxA(nullptr, text, caption, MB_OK);
}

// The name asked for, and why where a file was found but refused (which may be another file: the
// alpha pair, or the large picture).
[[noreturn]] void FailToLoad(const char* name, const char* refusal) {
  char text[512];
  if (refusal[0] != '\0') {
    std::snprintf(text, sizeof text, "Couldn't load texture: %s (%s)", name, refusal);
  } else {
    std::snprintf(text, sizeof text, "Couldn't load texture: %s", name);
  }
  StopLoading(text, "Loading error", MB_OK);
}

int BudgetMegabytes(int64_t bytes) { return int(bytes >> 20); }

// Length of the JPEG part: up to and including the first 0xFF 0xD9; 0 when there is none.
int PictureLength(const unsigned char* file, int size) {
  for (int i = 0; i + 1 < size; ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xD9) return i + 2;
  }
  return 0;
}

bool NamesTga(const char* name) {
  return std::strstr(name, ".tga") != nullptr || std::strstr(name, ".TGA") != nullptr;
}

// "_a_" + the name up to its first dot + ".jpg"; false when that needs more than
// kMaxPairNameLength characters.
bool MakePairName(const char* name, char* pairName) {
  size_t stem = std::strcspn(name, ".");
  if (3 + stem + 4 > static_cast<size_t>(kMaxPairNameLength)) return false;
  std::snprintf(pairName, kMaxPairNameLength + 1, "_a_%.*s.jpg", static_cast<int>(stem), name);
  return true;
}

// Texel (x, y) of the top level, for x < columns and y < rows, takes the plane byte at
// (x * plane.width / spanWidth, y * plane.height / spanHeight) as its alpha. Texels whose byte
// lies past the end of a short plane keep the alpha they have.
void WriteAlphaPlane(IDirect3DSurface8* surface, int columns, int rows, int spanWidth, int spanHeight,
                     const AlphaPlane& plane) {
  D3DSURFACE_DESC desc;
  if (FAILED(surface->GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8) return;
  columns = std::min(columns, static_cast<int>(desc.Width));
  rows = std::min(rows, static_cast<int>(desc.Height));
  D3DLOCKED_RECT locked;
  if (FAILED(surface->LockRect(&locked, nullptr, 0))) return;
  for (int y = 0; y < rows; ++y) {
    BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
    int64_t planeRow = static_cast<int64_t>(y) * plane.height / spanHeight;
    for (int x = 0; x < columns; ++x) {
      // The same value when the plane spans the texels one to one, without a division per texel.
      int64_t planeColumn = plane.width == spanWidth ? x : static_cast<int64_t>(x) * plane.width / spanWidth;
      int64_t index = planeRow * plane.width + planeColumn;
      if (index >= plane.size) break;
      row[x * 4 + 3] = plane.bytes[index];
    }
  }
  surface->UnlockRect();
}

// Every texel counted as 32 bits, the most any format here takes.
int64_t TextureBytes(IDirect3DTexture8* texture) {
  int64_t bytes = 0;
  for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc;
    if (SUCCEEDED(texture->GetLevelDesc(level, &desc))) {
      bytes += int64_t(desc.Width) * desc.Height * 4;
    }
  }
  return bytes;
}

void StoreTopLevelSize(TextureRecord* record) {
  D3DSURFACE_DESC desc;
  if (SUCCEEDED(record->texture->GetLevelDesc(0, &desc))) {
    record->width = static_cast<int32_t>(desc.Width);
    record->height = static_cast<int32_t>(desc.Height);
  }
}

}  // namespace

TextureManager::~TextureManager() {
  for (int i = 0; i < count; ++i) {
    if (records[i]->texture) records[i]->texture->Release();
    delete records[i];
    records[i] = nullptr;
  }
  count = 0;
  usedBytes = 0;
}

bool TextureManager::FitsBudget(IDirect3DTexture8* texture) {
  return usedBytes + TextureBytes(texture) <= budgetBytes;
}

void TextureManager::Refuse(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(refusal, sizeof refusal, format, arguments);
  va_end(arguments);
}

bool TextureManager::Admit(IDirect3DTexture8* texture, bool large) {
  return FitsBudget(texture) || (!large && MakeRoom(TextureBytes(texture)));
}

// The largest large pictures give way first, so the fewest lose their detail. Backgrounds are
// left alone: they come and go with the scenes, and choose their own pictures each time.
bool TextureManager::MakeRoom(int64_t bytes) {
  bool tried[kTextureSlots] = {};
  while (usedBytes + bytes > budgetBytes) {
    int largest = -1;
    int64_t most = 0;
    for (int i = 0; i < count; ++i) {
      const TextureRecord* record = records[i];
      if (tried[i] || record->scale != 2 || record->texture == nullptr || NamesLargePicture(record->name)) continue;
      int64_t recordBytes = TextureBytes(record->texture);
      if (recordBytes > most) {
        most = recordBytes;
        largest = i;
      }
    }
    if (largest < 0) return false;
    tried[largest] = true;
    GiveWayToPlain(records[largest]);
  }
  return true;
}

// The record keeps its place and name, so whoever holds it draws the plain picture from now on.
bool TextureManager::GiveWayToPlain(TextureRecord* record) {
  IDirect3DTexture8* large = record->texture;
  const int64_t largeBytes = TextureBytes(large);
  char outerRefusal[sizeof refusal];
  std::memcpy(outerRefusal, refusal, sizeof refusal);
  usedBytes -= largeBytes;
  record->texture = nullptr;
  TextureRecord* plain = LoadPictureFile(record->name, record->name);
  std::memcpy(refusal, outerRefusal, sizeof refusal);
  if (plain == nullptr) {
    record->texture = large;
    usedBytes += largeBytes;
    return false;
  }
  large->Release();
  record->texture = plain->texture;
  record->width = plain->width;
  record->height = plain->height;
  record->scale = 1;
  plain->texture = nullptr;
  ReleaseTexture(plain);
  char largeName[kTextureNameSize];
  if (!LargePictureName(record->name, largeName, sizeof largeName)) std::snprintf(largeName, sizeof largeName, "?");
  std::fprintf(stderr, "%s: %s gives way to %s: the pictures would pass the texture budget of %d MB\n",
               kProductTitle, largeName, record->name, BudgetMegabytes(budgetBytes));
  return true;
}

TextureRecord* TextureManager::Keep(const char* name, IDirect3DTexture8* texture) {
  TextureRecord* record = AddTextureRecord(name);
  if (!record) {
    texture->Release();
    return nullptr;
  }
  record->texture = texture;
  usedBytes += TextureBytes(texture);
  StoreTopLevelSize(record);
  return record;
}

TextureRecord* TextureManager::FindTexture(const char* name) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(records[i]->name, name) == 0) return records[i];
  }
  return nullptr;
}

TextureRecord* TextureManager::AddTextureRecord(const char* name) {
  if (count >= kMaxTextureRecords || std::strlen(name) >= sizeof(TextureRecord::name)) return nullptr;
  TextureRecord* record = new TextureRecord();
  std::strcpy(record->name, name);
  record->scale = 1;
  records[count++] = record;
  return record;
}

TextureRecord* TextureManager::GetTexture(const char* name) {
  if (TextureRecord* known = FindTexture(name)) return known;
  refusal[0] = '\0';
  if (std::strlen(name) >= sizeof(TextureRecord::name)) FailToLoad(name, refusal);
  char large[kTextureNameSize];
  if (largePictures && LargePictureName(name, large, sizeof large)) {
    if (TextureRecord* record = LoadPictureFile(name, large)) {
      record->scale = 2;
      return record;
    }
    if (refusal[0] != '\0') std::fprintf(stderr, "%s: %s; %s is drawn instead\n", kProductTitle, refusal, name);
  }
  TextureRecord* record = LoadPictureFile(name, name);
  if (!record) FailToLoad(name, refusal);
  return record;
}

TextureRecord* TextureManager::LoadPictureFile(const char* requested, const char* fileName) {
  refusal[0] = '\0';
  const bool large = std::strcmp(requested, fileName) != 0;
  char pairName[kMaxPairNameLength + 1];
  if (NamesTga(fileName) && MakePairName(fileName, pairName)) {
    if (TextureRecord* paired = LoadAlphaPairTexture(pairName)) {
      std::strcpy(paired->name, requested);
      return paired;
    }
  }
  int size = 0;
  unsigned char* file = LoadDataFile(fileName, &size, false);
  if (!file) return nullptr;
  // The buffer stays with the file cache: plain pictures remain resident there. A large picture
  // is never drawn below 1.25 pixels a unit, so at most 1.6 of its texels fall on a pixel, which
  // linear filtering takes smoothly: its second level would cost a quarter more and be unused.
  UINT levels = large ? 1 : 2;
  IDirect3DTexture8* texture = nullptr;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file, static_cast<UINT>(size), 0, 0, levels, 0,
      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
  // A large picture's file goes back to the cache: at 3840 x 2160 every megabyte counts.
  if (large) ReleaseFile(file);
  if (FAILED(hr)) {
    Refuse("%s does not decode as a picture", fileName);
    return nullptr;
  }
  if (!Admit(texture, large)) {
    texture->Release();
    Refuse("%s would pass the texture budget of %d MB", fileName, BudgetMegabytes(budgetBytes));
    return nullptr;
  }
  return Keep(requested, texture);
}

int TextureManager::LargeCount() const {
  int large = 0;
  for (int i = 0; i < count; ++i) large += records[i]->scale == 2;
  return large;
}

TextureRecord* TextureManager::LoadAlphaPairTexture(const char* fileName) {
  int size = 0;
  unsigned char* file = LoadDataFile(fileName, &size, false);
  if (!file) return nullptr;
  int pictureLength = PictureLength(file, size);
  IDirect3DTexture8* texture = nullptr;
  D3DXIMAGE_INFO info = {};
  if (pictureLength == 0 ||
      FAILED(D3DXCreateTextureFromFileInMemoryEx(device, file, static_cast<UINT>(pictureLength), 0, 0, 1, 0,
          D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture))) {
    ReleaseFile(file);
    Refuse("%s does not decode as a picture", fileName);
    return nullptr;
  }
  if (!Admit(texture, NamesLargePicture(fileName))) {
    texture->Release();
    ReleaseFile(file);
    Refuse("%s would pass the texture budget of %d MB", fileName, BudgetMegabytes(budgetBytes));
    return nullptr;
  }
  TextureRecord* record = Keep(fileName, texture);
  if (!record) {
    ReleaseFile(file);
    return nullptr;
  }
  IDirect3DSurface8* surface = nullptr;
  if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface))) {
    // A device that rounds the picture up to another size stretches it; the plane follows.
    AlphaPlane plane = {file + pictureLength, size - pictureLength, static_cast<int>(info.Width),
                        static_cast<int>(info.Height)};
    WriteAlphaPlane(surface, record->width, record->height, record->width, record->height, plane);
    surface->Release();
  }
  ReleaseFile(file);
  return record;
}

TextureRecord* TextureManager::LoadBackgroundTexture(const char* name, int pictureWidth, int pictureHeight) {
  refusal[0] = '\0';
  if (pictureWidth <= 0 || pictureHeight <= 0) return nullptr;
  int size = 0;
  unsigned char* file = LoadDataFile(name, &size, false);
  if (!file) return nullptr;
  const int pictureLength = PictureLength(file, size);
  const bool large = NamesLargePicture(name);
  TextureRecord* known = FindTexture(name);
  const int width = TextureSizeFor(pictureWidth), height = TextureSizeFor(pictureHeight);
  const int64_t bytes = int64_t(width) * height * 4;
  TextureRecord* record = nullptr;
  if (pictureLength == 0) {
    Refuse("%s holds no JPEG picture", name);
  } else if (!known && usedBytes + bytes > budgetBytes && (large || !MakeRoom(bytes))) {
    Refuse("%s would pass the texture budget of %d MB", name, BudgetMegabytes(budgetBytes));
  } else {
    record = CreateBlankTexture(name, width, height, D3DFMT_A8R8G8B8);
  }
  IDirect3DSurface8* surface = nullptr;
  if (record && record->texture && SUCCEEDED(record->texture->GetSurfaceLevel(0, &surface))) {
    // An existing record may be smaller than this picture: clip to its top level.
    RECT target = {0, 0, std::min(pictureWidth, static_cast<int>(record->width)),
                   std::min(pictureHeight, static_cast<int>(record->height))};
    D3DXIMAGE_INFO info = {};
    // A picture that does not decode would leave the texture empty, and the alpha plane would
    // then cut black shapes out of nothing.
    if (FAILED(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, &target, file, static_cast<UINT>(pictureLength),
                                               nullptr, D3DX_FILTER_NONE, 0, &info))) {
      Refuse("%s does not decode as a picture", name);
    } else if (large && (int(info.Width) != pictureWidth || int(info.Height) != pictureHeight)) {
      Refuse("%s is %u x %u, not the %d x %d of a large picture", name, info.Width, info.Height, pictureWidth,
             pictureHeight);
    } else {
      AlphaPlane plane = {file + pictureLength, size - pictureLength, pictureWidth, pictureHeight};
      WriteAlphaPlane(surface, pictureWidth, pictureHeight, pictureWidth, pictureHeight, plane);
    }
    surface->Release();
    if (refusal[0] != '\0') {
      if (!known) ReleaseTexture(record);
      record = nullptr;
    }
  }
  ReleaseFile(file);
  return record;
}

TextureRecord* TextureManager::CreateBlankTexture(const char* name, int width, int height, D3DFORMAT format) {
  if (TextureRecord* known = FindTexture(name)) return known;
  IDirect3DTexture8* texture = nullptr;
  if (width > 0 && height > 0 && device &&
      SUCCEEDED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0, format,
                                      D3DPOOL_MANAGED, &texture))) {
    if (!FitsBudget(texture)) {
      texture->Release();
    } else if (TextureRecord* record = Keep(name, texture)) {
      record->width = width;
      record->height = height;
      return record;
    }
  }
  ShowTextureMessage("Couldn't create texture: %s", name, "Init error");
  return nullptr;
}

int TextureManager::TextureSizeFor(int n) {
  for (int size = 2; size <= 4096; size *= 2) {
    if (size > n) return size;
  }
  return 0;
}

void TextureManager::ReleaseTexture(TextureRecord* record) {
  int slot = 0;
  while (slot < count && records[slot] != record) ++slot;
  if (!record || slot == count) return;
  if (record->texture) {
    usedBytes -= TextureBytes(record->texture);
    record->texture->Release();
  }
  delete record;
  for (int i = slot + 1; i < count; ++i) records[i - 1] = records[i];
  records[--count] = nullptr;
}
