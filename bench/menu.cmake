# Start-up of the whole app to the interactive main menu (window, renderer, boot scene, menu scene).
if(TARGET nearmiss_menu AND TARGET nearmiss_app)
  nearmiss_bench(nearmiss_menu_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/menu_bench.cpp LIBS nearmiss::app)
  target_compile_definitions(nearmiss_menu_bench PRIVATE NEARMISS_CONTENT_DIR="${NEARMISS_CONTENT_DIR}"
                             NEARMISS_GENERATED_CONTENT="${NEARMISS_GENERATED_CONTENT}")
endif()
if(TARGET nearmiss_menu_bench AND TARGET nearmiss_sounds)
  add_dependencies(nearmiss_menu_bench nearmiss_sounds)
endif()
