// Module music in the Windows build through libxmp, linked statically.
#include <xmp.h>

#include <algorithm>
#include <cstdint>

#include "platform/audio/decoders/music_source.h"

namespace {

// Frames rendered per xmp_play_buffer call. This sets the size of the int16 stack buffer in
// Render.
constexpr int kChunkFrames = 512;

// Owns the xmp context. The destructor ends the player only when one was started, then releases
// the module and frees the context.
class XmpModule : public MusicSource {
 public:
  explicit XmpModule(xmp_context context) : context(context) {}
  ~XmpModule() override {
    if (playerRate != 0) xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
  }

  // The player runs at one rate; another rate restarts it where it was.
  bool StartPlayer(int rate) {
    // Clamping comes before the comparison, so a request outside libxmp's range that clamps to the
    // running rate does not restart the player.
    rate = std::clamp(rate, XMP_MIN_SRATE, XMP_MAX_SRATE);
    if (rate == playerRate) return true;
    // Zeroed so that a first start, with no frame info to read, restores no position.
    xmp_frame_info info = {};
    if (playerRate != 0) {
      xmp_get_frame_info(context, &info);
      xmp_end_player(context);
    }
    // Cleared before the start so that a failed start leaves the object marked as not started, and
    // the destructor does not end a player that is not running.
    playerRate = 0;
    if (xmp_start_player(context, rate, 0) != 0) return false;
    playerRate = rate;
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
    // Only the order position carries over a restart; the row within the order is not restored.
    if (info.pos > 0) xmp_set_position(context, info.pos);
    return true;
  }

  int Render(float* out, int frames, int rate) override {
    if (!StartPlayer(rate)) return 0;
    int16_t chunk[2 * kChunkFrames];
    int done = 0;
    while (done < frames) {
      const int count = std::min(frames - done, kChunkFrames);
      // Looping: play on for ever; otherwise end at the first return to the start.
      if (xmp_play_buffer(context, chunk, count * 2 * static_cast<int>(sizeof(int16_t)),
                          looping ? 0 : 1) != 0) {
        // A non-zero result stops the chunk short. Render then returns fewer frames than asked,
        // and the mixer marks the music finished.
        break;
      }
      // Converts libxmp's 16-bit output to float in -1..1.
      for (int i = 0; i < 2 * count; ++i) out[2 * done + i] = chunk[i] / 32768.0f;
      done += count;
    }
    return done;
  }

  void SetLooping(bool loop) override { looping = loop; }

  bool Seek(int order, int row) override {
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    if (info.mod == nullptr || order < 0 || order >= info.mod->len) return false;
    // Before any Render, the player starts at 44100; the first Render restarts it at the rate
    // asked for, keeping the order.
    if (!StartPlayer(playerRate != 0 ? playerRate : 44100)) return false;
    xmp_set_position(context, order);
    if (row > 0) xmp_set_row(context, row);
    // Drops the frame already rendered and counts returns to the start afresh.
    xmp_play_buffer(context, nullptr, 0, 0);
    return true;
  }

  unsigned Position() const override {
    xmp_frame_info info = {};
    if (playerRate != 0) xmp_get_frame_info(context, &info);
    // Packs the row into the upper 16 bits and the order into the lower 16: row 3 of order 5 gives
    // 0x00030005. Before the player starts, the result is 0.
    return (static_cast<unsigned>(info.row) << 16) | (static_cast<unsigned>(info.pos) & 0xffff);
  }

 private:
  xmp_context context;
  int playerRate = 0;  // 0: not started
  bool looping = false;
};

}  // namespace

MusicSource* OpenModuleSource(const unsigned char* data, size_t size) {
  // Limits the size to what fits the long that libxmp takes, which is 32 bits on Windows.
  if (size > 0x7fffffff) return nullptr;
  xmp_context context = xmp_create_context();
  if (context == nullptr) return nullptr;
  // On a failed load, only the context exists to free.
  if (xmp_load_module_from_memory(context, data, static_cast<long>(size)) != 0) {
    xmp_free_context(context);
    return nullptr;
  }
  return new XmpModule(context);
}
