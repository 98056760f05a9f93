// Every Direct3D texture of the saver, made and owned by one process-wide manager. Callers ask
// by file name and share the record that comes back; only background pictures are handed back.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <cstdint>

constexpr int kTextureSlots = 1024;
constexpr int kMaxTextureRecords = 1023;
constexpr int kTextureNameSize = 128;
constexpr int kMaxPairNameLength = 63;
// Every texture together, all levels: room for the largest content with a margin. The double-size
// pictures for large screens take about 190 MB (eight 2048 x 1024 skies and the other plain
// pictures at twice their side, two 4096 x 2048 backgrounds); pictures that each pass the
// per-picture limits cannot take more together.
constexpr int64_t kTextureBudgetBytes = int64_t(320) << 20;

struct TextureRecord {
  char name[kTextureNameSize];  // the key, exactly as the caller spelled it
  int32_t width;                // of the top level
  int32_t height;
  IDirect3DTexture8* texture;   // one reference, given up with the record
  int32_t scale;                // texels per frame unit: 2 for an "@2x" picture, else 1
};

// Texels per frame unit of a record's picture; 1 for none.
inline int PictureScale(const TextureRecord* record) { return record != nullptr && record->scale == 2 ? 2 : 1; }

// "@2x" pictures (twice the width and height, detail drawn at that size) are taken in place of
// the named ones while this is set; a name without one falls back to its own picture.
extern bool largePictures;
// A large picture's name: "@2x" before the extension ("sky0.jpg" -> "sky0@2x.jpg"); false when
// it does not fit `size` characters.
bool LargePictureName(const char* name, char* large, int size);
// Whether a file name is such a name.
bool NamesLargePicture(const char* fileName);

class TextureManager {
 public:
  virtual ~TextureManager();

  // Never returns null: a picture that cannot be loaded, or that would pass the budget even with
  // every large picture given way to its plain one, ends the process. A large picture that cannot
  // be had gives way to the plain one, with a line on stderr naming it.
  TextureRecord* GetTexture(const char* name);
  // Null where the file is missing or refused (`refusal` says why). A large picture ("@2x" in the
  // name) must be just the size asked for; any other is placed unscaled in the top-left corner.
  TextureRecord* LoadBackgroundTexture(const char* name, int pictureWidth, int pictureHeight);
  void ReleaseTexture(TextureRecord* record);
  TextureRecord* FindTexture(const char* name);
  TextureRecord* CreateBlankTexture(const char* name, int width, int height, D3DFORMAT format);
  TextureRecord* LoadAlphaPairTexture(const char* fileName);
  // As GetTexture for one file, but null where it cannot be loaded.
  TextureRecord* LoadPictureFile(const char* requested, const char* fileName);
  // How many records of the table are "@2x" pictures.
  int LargeCount() const;
  // Null when the table is full or the name does not fit a record.
  TextureRecord* AddTextureRecord(const char* name);
  // The smallest power of two from 2 to 4096 strictly above n, else 0.
  static int TextureSizeFor(int n);

  TextureRecord* records[kTextureSlots] = {};
  int32_t count = 0;
  int64_t budgetBytes = kTextureBudgetBytes;
  int64_t usedBytes = 0;
  // Why the last picture file a load found was not taken ("does not decode as a picture"); empty
  // when it was taken or there was no such file.
  char refusal[224] = {};

 private:
  bool FitsBudget(IDirect3DTexture8* texture);
  // Room for `bytes` more, made where needed by giving large pictures their plain ones.
  bool MakeRoom(int64_t bytes);
  bool GiveWayToPlain(TextureRecord* record);
  // Whether `texture`, new, may be kept: a plain picture takes room from large ones.
  bool Admit(IDirect3DTexture8* texture, bool large);
  void Refuse(const char* format, ...);
  // The record of a new texture, counted in the budget; null (the texture released) when there is
  // no room for the record.
  TextureRecord* Keep(const char* name, IDirect3DTexture8* texture);
};

extern TextureManager textureManager;
