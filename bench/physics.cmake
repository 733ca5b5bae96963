if(TARGET nearmiss_physics)
  nearmiss_bench(nearmiss_physics_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/physics_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/alloc_counter.cpp LIBS nearmiss::physics)
  # The car rig is the one the tests drive.
  target_include_directories(nearmiss_physics_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/physics)
endif()
