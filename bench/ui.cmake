if(TARGET nearmiss_ui)
  nearmiss_bench(nearmiss_ui_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/alloc_counter.cpp LIBS nearmiss::ui)
endif()
