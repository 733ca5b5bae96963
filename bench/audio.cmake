if(TARGET nearmiss_audio)
  nearmiss_bench(nearmiss_audio_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/audio_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/alloc_counter.cpp LIBS nearmiss::audio)
endif()
