# Forty traffic cars from the game's templates on a long road with waypoints, awake under the
# camera's volume: physics-driven and kinematic; and forty physics-driven ones on track "1", run
# through the whole app.
if(TARGET nearmiss_traffic AND TARGET nearmiss_render AND TARGET nearmiss_vehicle AND TARGET nearmiss_app)
  nearmiss_bench(nearmiss_traffic_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/traffic_bench.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/alloc_counter.cpp LIBS nearmiss::traffic nearmiss::render nearmiss::audio nearmiss::vehicle nearmiss::app)
  target_compile_definitions(nearmiss_traffic_bench PRIVATE NEARMISS_CONTENT_DIR="${NEARMISS_CONTENT_DIR}"
                             NEARMISS_GENERATED_CONTENT="${NEARMISS_GENERATED_CONTENT}")
  if(TARGET nearmiss_sounds)
    add_dependencies(nearmiss_traffic_bench nearmiss_sounds)
  endif()
endif()
