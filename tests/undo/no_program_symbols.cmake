# Fails when a shared library needs a symbol of the program: the scene-graph and undo
# libraries must load without it (they meet the program only through the command
# interface). Run as: cmake -DLIBRARIES=<file;file...> -P no_program_symbols.cmake
find_program(NM nm REQUIRED)
find_program(CXXFILT c++filt REQUIRED)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -D --undefined-only ${library}
                  COMMAND ${CXXFILT}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^\n]*(app::|app_manager_t|MainFrame)[^\n]*" found "${symbols}")
  if(found)
    list(JOIN found "\n" lines)
    message(FATAL_ERROR "${library} needs symbols of the program:\n${lines}")
  endif()
  message(STATUS "${library}: no program symbols")
endforeach()
