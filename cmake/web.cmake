# The browser build: WebAssembly on WebGL2 through emscripten. scripts/build-web builds the
# libraries into NEARMISS_WEB_PREFIX and configures this with the `web` preset.
set(NEARMISS_WEB_PREFIX "$ENV{HOME}/.cache/nearmiss-web/prefix" CACHE PATH "Where scripts/build-web installs the browser libraries")
if(NOT EXISTS "${NEARMISS_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "${NEARMISS_WEB_PREFIX} has no browser libraries: run scripts/build-web")
endif()
set(NEARMISS_WEB_DIR "${CMAKE_SOURCE_DIR}/src/platform/app/web")

# OpenAL is emscripten's own (WebAudio); it has no extension header, which the compatibility
# folder supplies together with the two C++20 headers that libc++ 13 lacks.
set(NEARMISS_OPENAL_LIBRARY "-lopenal" CACHE STRING "" FORCE)
set(NEARMISS_OPENAL_INCLUDE "${NEARMISS_WEB_DIR}/compat" CACHE PATH "" FORCE)
include_directories(BEFORE SYSTEM "${NEARMISS_WEB_DIR}/compat")

# SDL2 and WebGL2 come from the prefix and emscripten; no threads (scene loads and the ad network
# run on the page's one thread).
add_compile_options(-sUSE_SDL=0)
add_link_options(-sUSE_SDL=0 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1)
