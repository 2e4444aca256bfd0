# GoogleTest from the cache (Windows) or Debian's googletest (native), and helpers for tests.
find_package(GTest REQUIRED)
include(GoogleTest)

# 32-bit Windows programs need a machine that runs 32-bit x86 code under Wine; some virtual machines
# run 64-bit code only. There the 32-bit test programs are built but not registered with ctest.
set(KX_RUN_TEST_PROGRAMS ON)
if(KX_WIN32)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/can-run-32bit.sh RESULT_VARIABLE can_run_32bit)
  if(NOT can_run_32bit EQUAL 0)
    set(KX_RUN_TEST_PROGRAMS OFF)
    message(STATUS "This machine cannot run 32-bit x86 code: 32-bit test programs are built, not run")
  endif()
endif()

# kx_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [LOCKS ...] [DISPLAY] [SERIAL])
# LOCKS names shared state the tests change (ctest runs tests holding the same lock one at a time).
# SERIAL: the tests run alone (they change state the whole Wine session shares, such as its desktops).
# Tests are discovered when ctest runs, not at build time, so building never starts Wine.
function(kx_add_gtest name)
  cmake_parse_arguments(T "DISPLAY;SERIAL" "" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # GCC 12 warns falsely inside std::regex when sanitizers are on.
  target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized)
  set(env "")
  set(locks ${T_LOCKS})
  if(T_DISPLAY)
    list(APPEND env KX_NEEDS_DISPLAY=1)
    # Every test shares the one virtual screen: windows of two tests at once would show up in each
    # other's screen captures, so display tests run one at a time even under ctest -j.
    list(APPEND locks display)
  endif()
  set(labels ${T_LABELS})
  if(KX_WINDOWS)
    list(APPEND labels wine)
  else()
    list(APPEND labels native)
  endif()
  if(NOT KX_RUN_TEST_PROGRAMS)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES TIMEOUT 300)
  # gtest_discover_tests hands its PROPERTIES on as one flat list, so an empty value or a value with
  # several entries would shift every name/value pair after it (locks and time-outs silently lost).
  # The list-valued properties are set by a file ctest reads after the discovered tests instead.
  set(script "foreach(test IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${test}\" PROPERTIES")
  string(APPEND script " LABELS [==[${labels}]==]")
  if(env)
    string(APPEND script " ENVIRONMENT [==[${env}]==]")
  endif()
  if(locks)
    string(APPEND script " RESOURCE_LOCK [==[${locks}]==]")
  endif()
  if(T_SERIAL)
    string(APPEND script " RUN_SERIAL TRUE")
  endif()
  string(APPEND script ")\nendforeach()\n")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${file}" "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
