if(TARGET nearmiss_render)
  nearmiss_bench(nearmiss_render_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/alloc_counter.cpp LIBS nearmiss::render)
  target_compile_definitions(nearmiss_render_bench PRIVATE NEARMISS_CONTENT_DIR="${NEARMISS_CONTENT_DIR}")
endif()
