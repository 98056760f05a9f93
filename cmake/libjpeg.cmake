# libjpeg-turbo from its Debian source package (scripts/unpack_debian_source.sh), built by its own
# CMake with this build's toolchain as a static library: the JPEG decoder of the Windows build,
# the one the Linux build takes from the system. Plain C, without the SIMD code (it needs nasm)
# and without the TurboJPEG interface and the tools.
function(vg_add_jpeg_library name source)
  set(binary ${CMAKE_BINARY_DIR}/libjpeg-turbo)
  set(library ${binary}/${CMAKE_STATIC_LIBRARY_PREFIX}jpeg${CMAKE_STATIC_LIBRARY_SUFFIX})
  get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  ExternalProject_Add(${name}_build
    SOURCE_DIR ${source}
    BINARY_DIR ${binary}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_C_FLAGS=${CMAKE_C_FLAGS} -DCMAKE_INSTALL_PREFIX=${binary}/unused
      -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${binary} --target jpeg-static
    BUILD_BYPRODUCTS ${library}
    INSTALL_COMMAND "")
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${library})
  # jconfig.h is generated into the build folder, which must exist when this is configured.
  file(MAKE_DIRECTORY ${binary})
  target_include_directories(${name} INTERFACE ${source} ${binary})
  add_dependencies(${name} ${name}_build)
endfunction()
