# cmake --install: the zor host with its package ZORLIB.BPL beside it (the host loads it from its
# own folder), the static libraries with their headers, and a package configuration, so that
# another project uses them with find_package(ZorLib) and target_link_libraries(app ZorLib::SharedMain).

include(CMakePackageConfigHelpers)

install(TARGETS zor RUNTIME DESTINATION bin)
if(TARGET ZorLibModule)
  install(TARGETS ZorLibModule LIBRARY DESTINATION bin)
endif()

install(EXPORT ZorLibTargets NAMESPACE ZorLib:: DESTINATION lib/cmake/ZorLib)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/ZorLibConfig.cmake.in
  ${CMAKE_BINARY_DIR}/ZorLibConfig.cmake INSTALL_DESTINATION lib/cmake/ZorLib)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZorLibConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZorLibConfig.cmake ${CMAKE_BINARY_DIR}/ZorLibConfigVersion.cmake
  DESTINATION lib/cmake/ZorLib)

# Installs the tree into a scratch folder and builds a small program of its own against it.
add_test(NAME install_find_package
  COMMAND ${CMAKE_SOURCE_DIR}/tools/install-test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/cmake/OutsideProject)
set_tests_properties(install_find_package PROPERTIES TIMEOUT 600)
