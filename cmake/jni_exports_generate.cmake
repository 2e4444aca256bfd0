# Script mode, run by kx_jni_exports at build time:
#   cmake -DLIST=<exports list> -DHEADER_DIR=<javac -h output> -DCLASSES=<header;names> -DOUT=<folder>
#         -P jni_exports_generate.cmake
# Export list lines: "done|later <JNI name>" for a Java native method, "done|later <C name> <bytes>"
# for a plain stdcall export; "#" starts a comment.
cmake_minimum_required(VERSION 3.25)

function(fail message)
  message(FATAL_ERROR "${LIST}: ${message}")
endfunction()

# Declared native methods: JNI name -> Java signature and stdcall argument bytes. Semicolons and
# opening brackets of Java signatures are masked, since CMake lists are split on the one and keep
# elements together after the other.
set(declared "")
foreach(class IN LISTS CLASSES)
  set(header ${HEADER_DIR}/${class}.h)
  if(NOT EXISTS ${header})
    fail("no native methods generated for ${class}")
  endif()
  file(READ ${header} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<bracket>" text "${text}")
  string(REGEX MATCHALL "Signature: [^\n]*\n \\*/\nJNIEXPORT [a-zA-Z]+ JNICALL [A-Za-z0-9_]+\n  \\([^)]*\\)" blocks
         "${text}")
  foreach(block IN LISTS blocks)
    string(REGEX MATCH "Signature: ([^\n]*)\n \\*/\nJNIEXPORT [a-zA-Z]+ JNICALL ([A-Za-z0-9_]+)\n  \\(([^)]*)\\)" _
           "${block}")
    set(signature "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    string(REPLACE "," ";" parameters "${CMAKE_MATCH_3}")
    set(bytes 0)
    foreach(parameter IN LISTS parameters)
      string(STRIP "${parameter}" parameter)
      if(parameter STREQUAL "jlong" OR parameter STREQUAL "jdouble")
        math(EXPR bytes "${bytes} + 8")
      else()
        math(EXPR bytes "${bytes} + 4")
      endif()
    endforeach()
    list(APPEND declared ${name})
    set(signature_${name} "${signature}")
    set(bytes_${name} ${bytes})
  endforeach()
endforeach()

# The list: every declared method exactly once, plain exports with their byte count.
file(STRINGS ${LIST} lines)
set(listed "")
set(done_java "")
set(def_lines "")
set(table_lines "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields count)
  list(GET fields 0 state)
  list(GET fields 1 name)
  if(NOT state MATCHES "^(done|later)$")
    fail("\"${line}\": the state must be done or later")
  endif()
  if(name IN_LIST listed)
    fail("${name} is listed twice")
  endif()
  list(APPEND listed ${name})
  if(count EQUAL 2)
    if(NOT name IN_LIST declared)
      fail("${name} is no native method of the Java classes ${CLASSES}")
    endif()
    set(bytes ${bytes_${name}})
    list(APPEND table_lines "${state} ${name} ${signature_${name}}")
    if(state STREQUAL "done")
      list(APPEND done_java ${name})
    endif()
  elseif(count EQUAL 3 AND NOT name MATCHES "^Java_")
    list(GET fields 2 bytes)
    list(APPEND table_lines "${state} ${name} @${bytes}")
  else()
    fail("\"${line}\": expected \"<state> <JNI name>\" or \"<state> <plain name> <argument bytes>\"")
  endif()
  if(state STREQUAL "done")
    list(APPEND def_lines "  _${name}@${bytes}=${name}@${bytes}")
  endif()
endforeach()
foreach(name IN LISTS declared)
  if(NOT name IN_LIST listed)
    fail("the Java native method ${name} is missing (list it as done or later)")
  endif()
endforeach()

# Outputs.
set(includes "")
foreach(class IN LISTS CLASSES)
  string(APPEND includes "#include \"${class}.h\"\n")
endforeach()
file(WRITE ${OUT}/jni_declarations.h
     "// Generated from the Java declarations: the prototype every export must have.\n#pragma once\n${includes}")

set(references "")
foreach(name IN LISTS done_java)
  string(APPEND references "    reinterpret_cast<void*>(&${name}),\n")
endforeach()
file(WRITE ${OUT}/exports_check.cpp
     "// Generated: refers to every export the list marks done, so the link fails when one is missing.\n"
     "#include \"jni_declarations.h\"\n\n"
     "namespace {\n__attribute__((used)) void* const doneExports[] = {\n    nullptr,\n${references}};\n}\n")

string(REPLACE ";" "\n" def_text "${def_lines}")
file(WRITE ${OUT}/exports.def
     "; Generated from ${LIST}: the decorated names a 32-bit JVM looks up.\nEXPORTS\n${def_text}\n")

string(REPLACE ";" "\n" table_text "${table_lines}")
string(REPLACE "<semicolon>" ";" table_text "${table_text}")
string(REPLACE "<bracket>" "[" table_text "${table_text}")
file(WRITE ${OUT}/exports.table "${table_text}\n")
