# Frame time of track "1" rendered offscreen at 1280 x 720 (Mesa's software renderer where there is
# no GPU), at each quality level, with and without bloom and the car's reflections.
if(TARGET nearmiss_showroom AND TARGET nearmiss_app)
  nearmiss_bench(nearmiss_showroom_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/showroom_bench.cpp LIBS nearmiss::app)
  target_compile_definitions(nearmiss_showroom_bench PRIVATE NEARMISS_CONTENT_DIR="${NEARMISS_CONTENT_DIR}"
    NEARMISS_GENERATED_CONTENT_DIR="${CMAKE_BINARY_DIR}/generated-content")
  if(TARGET nearmiss_sounds)
    add_dependencies(nearmiss_showroom_bench nearmiss_sounds)
  endif()
endif()
