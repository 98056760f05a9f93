// Ogg Vorbis decoding of a file held in memory, with libvorbisfile (the system's library on
// Linux; on Windows built from its Debian source package, scripts/unpack_debian_source.sh). Chained
// streams play on while their links keep the first one's rate; a link of another rate ends the
// stream. A broken packet is skipped as libvorbisfile skips it; anything worse ends the stream.
#pragma once
#include <cstddef>

struct VorbisDecoder;

// Null when the data is no Ogg Vorbis stream or claims a rate no output plays. `data` must
// outlive the decoder.
VorbisDecoder* OpenVorbis(const unsigned char* data, size_t size);
int VorbisRate(const VorbisDecoder* vorbis);
// Up to `frames` stereo frames (mono on both sides; of more channels, the front left and right).
// Returns the frames decoded, 0 at the end.
int ReadVorbisStereo(VorbisDecoder* vorbis, float* out, int frames);
// Back to the first frame; false when the stream cannot go there.
bool RewindVorbis(VorbisDecoder* vorbis);
void CloseVorbis(VorbisDecoder* vorbis);
