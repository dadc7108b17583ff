# Project helpers.

# Render-core compile flags per build: the SSE2 build stays at the x86-64 baseline,
# the AVX build adds AVX without AVX2 or FMA.
set(VORTA_SSE2_FLAGS -march=x86-64 -mtune=generic -mno-sse3 -mno-avx)
set(VORTA_AVX_FLAGS -march=x86-64 -mtune=generic -mavx -mno-avx2 -mno-fma)

# lumivex_add_test_dir(<folder> LIBS <targets...> [OPTIONS <compile options...>] [PREFIX <name>]
#                      [LABELS <labels...>] [MAIN <target>] [ONLY <file stems...>])
# Every .cpp file in <folder> (or only those named by ONLY) becomes one GoogleTest program;
# the tests run from ctest. MAIN names a library that provides main() in place of
# GoogleTest's (the window tests start a wxApp first).
function(lumivex_add_test_dir dir)
  cmake_parse_arguments(T "" "PREFIX;MAIN" "LIBS;OPTIONS;LABELS;ONLY" ${ARGN})
  if(T_ONLY)
    set(sources)
    foreach(stem ${T_ONLY})
      if(NOT EXISTS ${dir}/${stem}.cpp)
        message(FATAL_ERROR "lumivex_add_test_dir: ${dir}/${stem}.cpp does not exist")
      endif()
      list(APPEND sources ${dir}/${stem}.cpp)
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" base "${rel}")
  if(T_PREFIX)
    set(base ${T_PREFIX})
  endif()
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    set(target test_${base}_${stem})
    add_executable(${target} ${src})
    if(T_MAIN)
      set(test_main ${T_MAIN})
    else()
      set(test_main GTest::gtest_main)
    endif()
    target_link_libraries(${target} PRIVATE ${T_LIBS} ${test_main} GTest::gtest GTest::gmock Threads::Threads)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE LUMIVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" LUMIVEX_BIN_DIR="${LUMIVEX_BIN_DIR}")
    if(T_OPTIONS)
      target_compile_options(${target} PRIVATE ${T_OPTIONS})
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
    if(T_LABELS)
      set_tests_properties(${target} PROPERTIES LABELS "${T_LABELS}")
    endif()
    # Window tests drive the one pointer and keyboard of the shared test display, so they
    # take turns even under ctest -j.
    if("gui" IN_LIST T_LABELS)
      set_tests_properties(${target} PROPERTIES RESOURCE_LOCK test_display_input)
    endif()
  endforeach()
endfunction()

# Files named *_avx.cpp hold kernels for processors at capability level 11 or more;
# they alone are compiled with AVX, the rest of a library stays at the baseline.
function(lumivex_mark_avx_sources)
  foreach(src ${ARGN})
    if(src MATCHES "_avx\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx;-mno-avx2;-mno-fma")
    endif()
  endforeach()
endfunction()

# lumivex_wx_target(<name> <wx components...>)
# An interface target carrying wxWidgets' include folders, definitions and libraries for the
# given components (the FindwxWidgets of CMake 3.25 makes no imported target of its own).
function(lumivex_wx_target name)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${name} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()
