// Ogg Vorbis in a build without libvorbis: Ogg files are refused, so their sounds stay silent.
#include <cstdio>

#include "platform/audio/decoders/vorbis.h"

VorbisDecoder* OpenVorbis(const unsigned char*, size_t) {
  static bool told = false;
  if (!told) {
    std::fprintf(stderr, "Ogg Vorbis is not available in this build; its sounds stay silent.\n");
    told = true;
  }
  return nullptr;
}
// Never called: no decoder is ever opened.
int VorbisRate(const VorbisDecoder*) { return 0; }
int ReadVorbisStereo(VorbisDecoder*, float*, int) { return 0; }
bool RewindVorbis(VorbisDecoder*) { return false; }
void CloseVorbis(VorbisDecoder*) {}
