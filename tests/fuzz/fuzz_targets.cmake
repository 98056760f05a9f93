# Included right after the top-level project() by scripts/fuzz.sh: one libFuzzer program per
# reader of outside bytes, linked with the whole system. The targets are resolved once the rest
# of the build has defined vg_all. WAV and Ogg share one source; their seeds differ.
set(VG_FUZZ_TARGETS level mesh object_list descriptor picture texture font key_value
  registry preview wav ogg module mp3)
foreach(target ${VG_FUZZ_TARGETS})
  set(source ${target})
  if(target STREQUAL "wav" OR target STREQUAL "ogg")
    set(source sound)
  endif()
  add_executable(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${source}_fuzz.cpp)
  target_link_libraries(fuzz_${target} PRIVATE vg_all)
  target_include_directories(fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  # Defined before the top level sets the language standard, which the headers they include need.
  set_target_properties(fuzz_${target} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
endforeach()

# The Windows build's module reader: libxmp, compiled into the saver from its source package, so
# unlike the Linux build's system library it is instrumented here and the fuzzer sees into its
# loaders. Built when scripts/fuzz.sh has the source (scripts/fetch_xmp.sh).
if(VG_XMP_SOURCE)
  include(${CMAKE_SOURCE_DIR}/cmake/libxmp.cmake)
  vg_add_xmp_library(vg_xmp_fuzz ${VG_XMP_SOURCE})
  # Arithmetic the builds define: overflow wraps (-fwrapv, cmake/libxmp.cmake), and GCC, the
  # Windows build's compiler, shifts negative samples left as the mixers mean; conversions of
  # out-of-range doubles give INT_MIN on x86, which the checks after them bound. The sanitizers
  # still stop at every read or write out of bounds.
  target_compile_options(vg_xmp_fuzz PRIVATE -fno-sanitize=shift-base,signed-integer-overflow,float-cast-overflow)
  # Loading a module times every row of every order; with compare hooks that scan took 85% of the
  # target's time. Its edges still guide the fuzzer.
  set_property(SOURCE ${VG_XMP_SOURCE}/src/scan.c APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  add_executable(fuzz_xmp ${CMAKE_CURRENT_LIST_DIR}/module_fuzz.cpp ${CMAKE_SOURCE_DIR}/platform/audio/decoders/xmp/module_xmp.cpp)
  target_link_libraries(fuzz_xmp PRIVATE vg_xmp_fuzz)
  target_include_directories(fuzz_xmp PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(fuzz_xmp PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_xmp PROPERTIES CXX_STANDARD 20)
endif()

# The Windows build's Ogg Vorbis decoder: libogg and libvorbis from their source packages, which
# unlike the Linux build's system libraries under the ogg target are instrumented here. Their
# definitions, linked whole into the program, take the place of the system's.
if(VG_OGG_SOURCE AND VG_VORBIS_SOURCE)
  include(${CMAKE_SOURCE_DIR}/cmake/libvorbis.cmake)
  vg_add_vorbis_library(vg_vorbis_fuzz ${VG_OGG_SOURCE} ${VG_VORBIS_SOURCE})
  # Their bit readers and codebook builders shift bytes into the sign bit of an int: GCC, the
  # Windows build's compiler, defines that as two's complement shifting. Everything else stops.
  target_compile_options(vg_vorbis_fuzz PRIVATE -fno-sanitize=shift-base)
  add_executable(fuzz_vorbis ${CMAKE_CURRENT_LIST_DIR}/sound_fuzz.cpp)
  target_link_libraries(fuzz_vorbis PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vg_vorbis_fuzz>" vg_all)
  target_include_directories(fuzz_vorbis PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(fuzz_vorbis PRIVATE -fsanitize=fuzzer)
endif()
