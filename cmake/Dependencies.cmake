# Imported targets for every system library, so subsystem folders name what
# they use and nothing else. All come from Debian packages (tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(LOG4CPLUS REQUIRED IMPORTED_TARGET log4cplus)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(LUA52 REQUIRED IMPORTED_TARGET lua5.2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec theoraenc)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisenc vorbisfile)
pkg_check_modules(BOX2D REQUIRED IMPORTED_TARGET box2d)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GL REQUIRED IMPORTED_TARGET gl)

# luabind's pkg-config file lists Lua only as private, and the Debian build
# needs LUABIND_USE_CXX11 (without it the link fails on scope(auto_ptr)).
add_library(veyl_luabind INTERFACE)
target_compile_definitions(veyl_luabind INTERFACE LUABIND_USE_CXX11 BOOST_BIND_GLOBAL_PLACEHOLDERS)
target_include_directories(veyl_luabind SYSTEM INTERFACE /usr/include/lua5.2)
target_link_libraries(veyl_luabind INTERFACE luabind PkgConfig::LUA52)

# stb is a shared library here: link it, define no implementation macros.
add_library(veyl_stb INTERFACE)
target_include_directories(veyl_stb SYSTEM INTERFACE /usr/include/stb)
target_link_libraries(veyl_stb INTERFACE stb)

# libyuv has no pkg-config file.
add_library(veyl_yuv INTERFACE)
target_link_libraries(veyl_yuv INTERFACE yuv)

find_package(GTest REQUIRED)
