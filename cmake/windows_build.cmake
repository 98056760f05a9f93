# Windows: the system code over the real Win32, Direct3D 8 and winmm, with our own picture
# loaders and audio layer, linked into one Vesperglen.scr that needs no DLL beyond the system's.
# Configure with cmake/toolchain-i686-w64-mingw32.cmake (the release build) or
# cmake/toolchain-x86_64-w64-mingw32.cmake (what wine64 runs). The content and the icon come from
# the content generator, built for the host machine in <build>/host.
enable_language(RC)
include(ExternalProject)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VG_WINDOWS_ARCH win64)
else()
  set(VG_WINDOWS_ARCH win32)
  # SSE arithmetic, as in the 64-bit and Linux builds, so every build draws the same frames.
  add_compile_options(-msse2 -mfpmath=sse)
endif()

set(VG_WINDOWS_DIR ${CMAKE_SOURCE_DIR}/platform/windows)
# The override directory comes first so that its <mmsystem.h> wraps the SDK's.
set(VG_PLATFORM_INCLUDES
  ${VG_WINDOWS_DIR}/include
  ${CMAKE_SOURCE_DIR}/platform/d3dx/include
  ${CMAKE_SOURCE_DIR}/platform/audio/include
  ${CMAKE_SOURCE_DIR}/platform/record
  ${CMAKE_SOURCE_DIR}/platform/hints/include
  ${CMAKE_SOURCE_DIR}/platform/idle/include
  ${CMAKE_SOURCE_DIR}/platform/zone)

file(GLOB VG_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${VG_WINDOWS_DIR}/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/d3dx/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/d3dx/libjpeg/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/audio/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/audio/outputs/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/audio/outputs/winmm/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/audio/decoders/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/audio/decoders/acm/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/record/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/hints/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/zone/windows/*.cpp)

# Module music: libxmp from its Debian source package (scripts/fetch_xmp.sh unpacks and mends it),
# compiled into the saver. Without it modules stay silent.
set(VG_XMP_SOURCE "" CACHE PATH "Unpacked libxmp source package")
if(VG_XMP_SOURCE)
  include(${CMAKE_SOURCE_DIR}/cmake/libxmp.cmake)
  vg_add_xmp_library(vg_xmp ${VG_XMP_SOURCE})
  list(APPEND VG_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/audio/decoders/xmp/module_xmp.cpp)
else()
  list(APPEND VG_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/audio/decoders/none/module_absent.cpp)
endif()

# JPEG: libjpeg-turbo from its Debian source package (scripts/build_windows.sh unpacks it), built
# with this toolchain and linked in, so both builds decode pictures with the same library.
set(VG_JPEG_SOURCE "" CACHE PATH "Unpacked libjpeg-turbo source package")
if(NOT VG_JPEG_SOURCE)
  message(FATAL_ERROR "VG_JPEG_SOURCE is not set: build with scripts/build_windows.sh, which unpacks libjpeg-turbo")
endif()
include(${CMAKE_SOURCE_DIR}/cmake/libjpeg.cmake)
vg_add_jpeg_library(vg_jpeg ${VG_JPEG_SOURCE})

# Ogg Vorbis: libogg and libvorbis from their Debian source packages (scripts/build_windows.sh
# unpacks them), compiled into the saver. Without them Ogg Vorbis files are refused.
set(VG_OGG_SOURCE "" CACHE PATH "Unpacked libogg source package")
set(VG_VORBIS_SOURCE "" CACHE PATH "Unpacked libvorbis source package")
if(VG_OGG_SOURCE AND VG_VORBIS_SOURCE)
  include(${CMAKE_SOURCE_DIR}/cmake/libvorbis.cmake)
  vg_add_vorbis_library(vg_vorbis ${VG_OGG_SOURCE} ${VG_VORBIS_SOURCE})
  list(APPEND VG_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/audio/decoders/vorbisfile/vorbis_vorbisfile.cpp)
else()
  list(APPEND VG_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/audio/decoders/none/vorbis_absent.cpp)
endif()

# d3d8.dll: mingw-w64 has an import library for i686 only; the other is made from its exports.
set(VG_D3D8_LIBRARY d3d8)
if(VG_WINDOWS_ARCH STREQUAL "win64")
  set(VG_D3D8_LIBRARY ${CMAKE_BINARY_DIR}/libd3d8.a)
  add_custom_command(OUTPUT ${VG_D3D8_LIBRARY}
    COMMAND ${CMAKE_DLLTOOL} -d ${VG_WINDOWS_DIR}/d3d8.def -l ${VG_D3D8_LIBRARY}
    DEPENDS ${VG_WINDOWS_DIR}/d3d8.def
    COMMENT "Making the import library of d3d8.dll")
  add_custom_target(d3d8_import DEPENDS ${VG_D3D8_LIBRARY})
endif()

# The content generator runs on the build machine, so it is built by a host configuration of this
# same source tree. Its folder also serves the Linux reference runs of scripts/wine_check.sh.
set(VG_HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(VG_CONTENT_TOOL ${VG_HOST_DIR}/tools/vesperglen_content)
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${VG_HOST_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVG_TESTS=OFF -DVG_TOOLS=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${VG_HOST_DIR} --target vesperglen_content
  BUILD_BYPRODUCTS ${VG_CONTENT_TOOL}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

# The installation folder of the package, and the program icon, from one run of the generator.
# Its registry.reg names a folder of this machine; the installer writes the values instead, into
# the registry view the saver reads (a 32-bit program on 64-bit Windows sees WOW6432Node).
if(VG_WINDOWS_ARCH STREQUAL "win64")
  set(VG_REGISTRY_VIEW 64)
else()
  set(VG_REGISTRY_VIEW 32)
endif()
set(VG_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package/Vesperglen)
set(VG_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
set(VG_INSTALLER_DIR ${CMAKE_BINARY_DIR}/installer)
add_custom_command(
  OUTPUT ${VG_PACKAGE_DIR}/content.stamp ${VG_ICON_DIR}/vesperglen.ico
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VG_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VG_ICON_DIR} ${VG_INSTALLER_DIR}
  COMMAND ${VG_CONTENT_TOOL} ${VG_PACKAGE_DIR} --icon ${VG_ICON_DIR}/vesperglen.ico
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VG_PACKAGE_DIR}/registry.reg
  COMMAND ${CMAKE_COMMAND} -DTOOL=${VG_CONTENT_TOOL} -DOUTPUT=${VG_PACKAGE_DIR}/install.bat
    -DNSIS_VALUES=${VG_INSTALLER_DIR}/registry_values.nsh
    -DVIEW=${VG_REGISTRY_VIEW} -P ${VG_WINDOWS_DIR}/write_install_script.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${VG_PACKAGE_DIR}/content.stamp
  DEPENDS host_tools ${VG_CONTENT_TOOL} ${VG_WINDOWS_DIR}/write_install_script.cmake
  COMMENT "Generating the installation folder, its install script and the icon")
add_custom_target(content DEPENDS ${VG_PACKAGE_DIR}/content.stamp)

set(VG_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/resources/vesperglen.rc)
set_source_files_properties(${VG_RESOURCE_SCRIPT} PROPERTIES
  COMPILE_OPTIONS "-I${VG_ICON_DIR};-I${CMAKE_SOURCE_DIR}/resources"
  OBJECT_DEPENDS "${VG_ICON_DIR}/vesperglen.ico;${CMAKE_SOURCE_DIR}/resources/vesperglen.manifest")

add_executable(vesperglen WIN32 ${VG_SYSTEM_SOURCES} ${VG_PLATFORM_SOURCES} ${VG_RESOURCE_SCRIPT})
set_target_properties(vesperglen PROPERTIES OUTPUT_NAME Vesperglen SUFFIX .scr)
target_include_directories(vesperglen PRIVATE ${VG_PLATFORM_INCLUDES} ${CMAKE_SOURCE_DIR})
# stb comes from the build machine's headers; they are plain C and platform-neutral.
target_include_directories(vesperglen SYSTEM PRIVATE /usr/include/stb)
target_link_options(vesperglen PRIVATE -static -static-libgcc -static-libstdc++)
# The static runtime brings its debug information along; a release ships without it.
target_link_options(vesperglen PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
target_link_libraries(vesperglen PRIVATE
  ${VG_D3D8_LIBRARY} winmm shlwapi comctl32 shell32 gdi32 user32 advapi32)
target_link_libraries(vesperglen PRIVATE vg_jpeg msacm32 $<$<BOOL:${VG_XMP_SOURCE}>:vg_xmp>
  $<$<TARGET_EXISTS:vg_vorbis>:vg_vorbis>)
add_dependencies(vesperglen content)
if(TARGET d3d8_import)
  add_dependencies(vesperglen d3d8_import)
endif()

# The installation folder with the saver in it, as the Wine checks and the installer take it.
set(VG_PACKAGE_SAVER ${VG_PACKAGE_DIR}/Vesperglen.scr)
add_custom_command(
  OUTPUT ${VG_PACKAGE_SAVER}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vesperglen> ${VG_PACKAGE_SAVER}
  DEPENDS vesperglen ${VG_PACKAGE_DIR}/content.stamp)
add_custom_target(package_folder ALL DEPENDS ${VG_PACKAGE_SAVER})

# The setup program (scripts/package_windows.sh): NSIS's makensis over the installation folder,
# which also gets the documentation page the settings dialog's link opens, when the page can be made.
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/resource.h VG_VERSION REGEX "define VESPERGLEN_VERSION_TEXT")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" VG_VERSION "${VG_VERSION}")
string(REGEX REPLACE "\\.[0-9]+$" "" VG_PACKAGE_VERSION "${VG_VERSION}")
set(VG_INSTALLER ${CMAKE_BINARY_DIR}/Vesperglen-${VG_PACKAGE_VERSION}-setup.exe)
set(VG_PAGE_COMMAND "")
find_program(VG_MARKDOWN cmark-gfm)
if(VG_MARKDOWN AND EXISTS ${CMAKE_SOURCE_DIR}/cmake/readme_html.cmake)
  set(VG_PAGE_COMMAND COMMAND ${CMAKE_COMMAND} -DMARKDOWN=${VG_MARKDOWN} -DREADME=${CMAKE_SOURCE_DIR}/README.md
    -DOUTPUT=${VG_PACKAGE_DIR}/vesperglen.html -P ${CMAKE_SOURCE_DIR}/cmake/readme_html.cmake)
endif()
find_program(VG_MAKENSIS makensis)
add_custom_command(
  OUTPUT ${VG_INSTALLER}
  ${VG_PAGE_COMMAND}
  COMMAND ${CMAKE_COMMAND} -DPACKAGE=${VG_PACKAGE_DIR} -DOUTPUT_DIR=${VG_INSTALLER_DIR}
    -P ${VG_WINDOWS_DIR}/write_installer_files.cmake
  COMMAND ${VG_MAKENSIS} -V2 -DARCH=${VG_WINDOWS_ARCH} -DVERSION=${VG_VERSION} -DPACKAGE=${VG_PACKAGE_DIR}
    -DGENERATED=${VG_INSTALLER_DIR} -DICON=${VG_ICON_DIR}/vesperglen.ico -DOUTFILE=${VG_INSTALLER}
    ${VG_WINDOWS_DIR}/installer.nsi
  DEPENDS ${VG_PACKAGE_SAVER} ${VG_WINDOWS_DIR}/installer.nsi
    ${VG_WINDOWS_DIR}/write_installer_files.cmake ${CMAKE_SOURCE_DIR}/README.md
  COMMENT "Making ${VG_INSTALLER}")
add_custom_target(installer DEPENDS ${VG_INSTALLER})

# For the Wine checks: a host window that runs the saver's preview in it, as the Display
# Properties page does.
add_executable(preview_host ${CMAKE_SOURCE_DIR}/tools/windows/preview_host.cpp)
target_link_options(preview_host PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(preview_host PRIVATE user32 gdi32)
