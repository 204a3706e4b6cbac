# auto.bin: the automobile limit and lease-inclusion tables. Assembled at
# build time from the published figures in data/auto-tables and placed beside
# the program, where it looks for the file (build tree and install tree).
add_executable(make_auto_bin ${CMAKE_CURRENT_SOURCE_DIR}/data/auto-tables/make_auto_bin.cpp)
target_link_libraries(make_auto_bin PRIVATE kelro_engine)

file(GLOB _auto_table_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/auto-tables/*.csv)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/auto.bin
  COMMAND make_auto_bin ${CMAKE_CURRENT_SOURCE_DIR}/data/auto-tables ${CMAKE_BINARY_DIR}/auto.bin
  DEPENDS make_auto_bin ${_auto_table_sources}
  COMMENT "Assembling auto.bin from the published automobile tables"
  VERBATIM)
add_custom_target(auto_tables ALL DEPENDS ${CMAKE_BINARY_DIR}/auto.bin)
add_dependencies(kelro55 auto_tables)

include(GNUInstallDirs)
install(FILES ${CMAKE_BINARY_DIR}/auto.bin DESTINATION ${CMAKE_INSTALL_BINDIR})
