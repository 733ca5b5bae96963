# What the game binary holds while it runs track "1" (its own process, read from /proc).
if(TARGET nearmiss)
  nearmiss_bench(nearmiss_memory_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/memory_bench.cpp)
  target_compile_definitions(nearmiss_memory_bench PRIVATE NEARMISS_GAME_BINARY="$<TARGET_FILE:nearmiss>"
                             NEARMISS_CONTENT_DIR="${NEARMISS_CONTENT_DIR}")
  add_dependencies(nearmiss_memory_bench nearmiss)
endif()
