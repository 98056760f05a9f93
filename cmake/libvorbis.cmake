# libogg and libvorbis from their Debian source packages (scripts/unpack_debian_source.sh), as one
# static library: the Ogg Vorbis decoder of the Windows build (the Linux build links the system's).
# Decoding only: no encoder, no tools.
function(vg_add_vorbis_library name ogg_source vorbis_source)
  set(vorbis_lib ${vorbis_source}/lib)
  add_library(${name} STATIC
    ${ogg_source}/src/bitwise.c ${ogg_source}/src/framing.c
    ${vorbis_lib}/mdct.c ${vorbis_lib}/smallft.c ${vorbis_lib}/block.c ${vorbis_lib}/envelope.c
    ${vorbis_lib}/window.c ${vorbis_lib}/lsp.c ${vorbis_lib}/lpc.c ${vorbis_lib}/analysis.c
    ${vorbis_lib}/synthesis.c ${vorbis_lib}/psy.c ${vorbis_lib}/info.c ${vorbis_lib}/floor1.c
    ${vorbis_lib}/floor0.c ${vorbis_lib}/res0.c ${vorbis_lib}/mapping0.c ${vorbis_lib}/registry.c
    ${vorbis_lib}/codebook.c ${vorbis_lib}/sharedbook.c ${vorbis_lib}/lookup.c ${vorbis_lib}/bitrate.c
    ${vorbis_lib}/vorbisfile.c)
  target_include_directories(${name} SYSTEM PUBLIC ${ogg_source}/include ${vorbis_source}/include
    ${CMAKE_SOURCE_DIR}/cmake/libogg PRIVATE ${vorbis_lib})
  target_compile_options(${name} PRIVATE -w)
endfunction()
