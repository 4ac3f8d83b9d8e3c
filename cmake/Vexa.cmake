# Helpers every folder uses: one library per folder, one test program per folder.

# Warnings apply to our own targets only.
set(VEXA_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)

# vexa_add_library(NAME SOURCES src... [DEPS target...] [PUBLIC_INCLUDE dir])
# A static library whose headers are included by path from the repository root
# ("VEXAShared/VEXA.Lib.h") and from its own folder.
# Installed (cmake --install) with its headers under include/<folder>/ and exported as ZorLib::NAME.
function(vexa_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}> $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:include> $<INSTALL_INTERFACE:include/${folder}>)
  install(TARGETS ${name} EXPORT ZorLibTargets ARCHIVE DESTINATION lib)
  # Every header of the folder and of its sub-folders but the tests (segment tables included).
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/ DESTINATION include/${folder}
    FILES_MATCHING PATTERN "*.h" PATTERN "*.def" PATTERN "tests" EXCLUDE)
  target_compile_options(${name} PRIVATE ${VEXA_WARNINGS})
  target_compile_definitions(${name} PUBLIC
    ZOR_VERSION_MAJOR=${ZOR_VERSION_MAJOR} ZOR_VERSION_MINOR=${ZOR_VERSION_MINOR}
    ZOR_VERSION_RELEASE=${ZOR_VERSION_RELEASE} ZOR_VERSION_BUILD=${ZOR_VERSION_BUILD})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# vexa_add_test(NAME SOURCES src... [DEPS target...] [LABELS l...] [FIXTURES f...])
# One GoogleTest program per folder, registered with CTest as one test so a run
# starts few processes. Tests run with the build's bin/ as working directory.
function(vexa_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VEXA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VEXA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    VEXA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

# vexa_add_fuzzer(NAME SOURCE src DEPS target...)
function(vexa_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_compile_options(${name} PRIVATE ${VEXA_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# vexa_add_bench(NAME SOURCES src... DEPS target...)
function(vexa_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VEXA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
