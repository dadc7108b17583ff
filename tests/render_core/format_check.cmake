# Fails when a source file of the render core differs from what clang-format makes of it
# with render_core/.clang-format, and names the places.
#   cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<render_core folder> -P format_check.cmake
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format was not found when the build was configured (scripts/install-deps.sh installs it)")
endif()
if(NOT EXISTS ${SOURCE_DIR}/.clang-format)
  message(FATAL_ERROR "${SOURCE_DIR}/.clang-format is missing")
endif()
# Listed when the test runs, so that a file added since the build was configured is checked too.
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "no source files under ${SOURCE_DIR}")
endif()
list(SORT sources)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${sources}
                RESULT_VARIABLE result ERROR_VARIABLE diagnostics)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "formatting differs from render_core/.clang-format; run\n"
                      "  ${CLANG_FORMAT} -i --style=file <files>\n${diagnostics}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files formatted alike")
