# The JNI export contract. The Java classes whose native methods the libraries implement are
# declared under tests/java; `javac -h` turns them into the prototypes each export must have.
#
#   kx_jni_exports(<target> LIST <exports list> CLASSES <javac header names, without .h>...)
#
# - Every C++ source of <target> is compiled with the generated prototypes included first, so an
#   export defined with other types fails to compile (conflicting declaration of a C function),
#   and one whose name no Java method has fails -Werror=missing-declarations.
# - A generated source refers to every export the list marks "done": a missing one fails the link.
# - The list must name every native method of the classes, as "done" or "later", and nothing else.
# - The 32-bit build takes its export names from a .def generated from the list ("_name@N", which a
#   32-bit JVM looks up; MinGW's own decoration drops the leading underscore).
# - <build folder>/exports/exports.table lists the expected exports for the export-table test.
set(KX_JAVA_CONTRACT_DIR ${PROJECT_SOURCE_DIR}/tests/java)
set(KX_JNI_HEADER_DIR ${PROJECT_BINARY_DIR}/generated/jni)

function(kx_java_contract)
  file(GLOB_RECURSE java_sources CONFIGURE_DEPENDS ${KX_JAVA_CONTRACT_DIR}/*.java)
  set(classes_dir ${PROJECT_BINARY_DIR}/generated/java-classes)
  add_custom_command(
    OUTPUT ${KX_JNI_HEADER_DIR}/javac.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KX_JNI_HEADER_DIR} ${classes_dir}
    COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -Werror -h ${KX_JNI_HEADER_DIR} -d ${classes_dir} ${java_sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${KX_JNI_HEADER_DIR}/javac.stamp
    DEPENDS ${java_sources}
    COMMENT "Generating JNI prototypes from the Java declarations"
    VERBATIM)
  add_custom_target(kx_java_contract DEPENDS ${KX_JNI_HEADER_DIR}/javac.stamp)
endfunction()

function(kx_jni_exports target)
  cmake_parse_arguments(X "" "LIST" "CLASSES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/exports)
  set(generated ${out}/jni_declarations.h ${out}/exports_check.cpp ${out}/exports.def ${out}/exports.table)
  get_filename_component(list_file ${X_LIST} ABSOLUTE)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DHEADER_DIR=${KX_JNI_HEADER_DIR} "-DCLASSES=${X_CLASSES}"
            -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/jni_exports_generate.cmake
    DEPENDS ${list_file} ${KX_JNI_HEADER_DIR}/javac.stamp ${PROJECT_SOURCE_DIR}/cmake/jni_exports_generate.cmake
    COMMENT "Checking the export list of ${target} against the Java declarations"
    VERBATIM)
  add_dependencies(${target} kx_java_contract)
  target_sources(${target} PRIVATE ${out}/jni_declarations.h ${out}/exports_check.cpp)
  if(KX_WIN32)
    target_sources(${target} PRIVATE ${out}/exports.def)
  endif()
  target_include_directories(${target} PRIVATE ${KX_JNI_HEADER_DIR})
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${out}/jni_declarations.h>"
                                           $<$<COMPILE_LANGUAGE:CXX>:-Werror=missing-declarations>)
  # Only the listed names are exported, never every global symbol.
  target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
  set_property(TARGET ${target} PROPERTY KX_EXPORTS_TABLE ${out}/exports.table)
endfunction()
