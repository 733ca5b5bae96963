# A headless run of track "1" through the whole app (the autopilot drives), so it needs the app.
if(TARGET nearmiss_run AND TARGET nearmiss_app)
  nearmiss_bench(nearmiss_run_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/run_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/alloc_counter.cpp LIBS nearmiss::app)
  target_compile_definitions(nearmiss_run_bench PRIVATE NEARMISS_CONTENT_DIR="${NEARMISS_CONTENT_DIR}")
endif()
