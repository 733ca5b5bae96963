# The game as a page: nearmiss.html loads nearmiss.js, which loads nearmiss.wasm and the
# packaged content (nearmiss.data). scripts/build-web puts the generated sounds and music (the
# music as Ogg) in generated-content first.
set(_web "${PROJECT_SOURCE_DIR}/src/platform/app/web")
set(_generated "${CMAKE_BINARY_DIR}/generated-content")
# The UI's font, at the path the game looks for it.
set(NEARMISS_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
add_executable(nearmiss main_web.cpp "${_web}/third_party_web.cpp")
target_link_libraries(nearmiss PRIVATE nearmiss_app nearmiss_store nearmiss_drive nearmiss_options)
target_include_directories(nearmiss PRIVATE "${NEARMISS_WEB_PREFIX}/include" "${NEARMISS_WEB_PREFIX}/include/stb")
set_target_properties(nearmiss PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_link_options(nearmiss PRIVATE
  -lopenal -lidbfs.js
  "SHELL:--pre-js ${_web}/pre.js"
  -sINITIAL_MEMORY=134217728
  -sEXPORTED_RUNTIME_METHODS=FS
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sENVIRONMENT=web
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${NEARMISS_WEB_FONT}@${NEARMISS_WEB_FONT}"
  "SHELL:--preload-file ${_generated}/Sounds@${_generated}/Sounds"
  "SHELL:--preload-file ${_generated}/Music@${_generated}/Music")
set_property(TARGET nearmiss APPEND PROPERTY LINK_DEPENDS "${_web}/pre.js")
# The page itself, beside the program.
configure_file("${_web}/nearmiss.html" "${CMAKE_BINARY_DIR}/nearmiss.html" COPYONLY)
