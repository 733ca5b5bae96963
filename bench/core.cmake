if(TARGET nearmiss_core)
  nearmiss_bench(nearmiss_core_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/alloc_counter.cpp LIBS nearmiss::core)
endif()
