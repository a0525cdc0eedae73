target_link_libraries(bench_stringbuilder PRIVATE mdfe_core)
target_link_libraries(bench_firebird PRIVATE platform_db mdfe_testsupport_db)
target_link_libraries(bench_apply PRIVATE platform_db mdfe_testsupport_db)
target_link_libraries(bench_sign PRIVATE mdfe_fiscal mdfe_testsupport_authority mdfe_testsupport_mdfedoc)
target_link_libraries(bench_grid PRIVATE mdfe_grid Qt6::Widgets)
# The start-up's floor: a bare dialog and an embedded attach (bench_startup).
add_executable(bare_startup ${CMAKE_CURRENT_SOURCE_DIR}/bare_startup.cpp)
target_link_libraries(bare_startup PRIVATE Qt6::Widgets ${FBCLIENT_LIBRARY})
if(TARGET mdfe_shell)
  target_link_libraries(bench_startup PRIVATE mdfe_shell mdfe_testsupport_db Qt6::Widgets)
  target_compile_definitions(bench_startup PRIVATE MDFE_EXECUTABLE="$<TARGET_FILE:mdfe>"
    MDFE_BARE_STARTUP="$<TARGET_FILE:bare_startup>" MDFE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(bench_startup mdfe bare_startup)
  # The municipality picker against a bare combo (bench_picker).
  target_link_libraries(bench_picker PRIVATE mdfe_shell mdfe_testsupport_db mdfe_testsupport_ui
    Qt6::Widgets)
  target_compile_definitions(bench_picker PRIVATE MDFE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
if(TARGET mdfe_testsupport_manifesto)
  target_link_libraries(bench_history PRIVATE mdfe_testsupport_manifesto mdfe_shell Qt6::Widgets)
  target_compile_definitions(bench_history PRIVATE MDFE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
