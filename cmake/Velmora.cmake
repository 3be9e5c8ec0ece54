# One set of warnings for every program, library, test and benchmark of the project.
# VELMORA_WERROR turns them into errors (./test.sh sets it).
add_library(velmora_warnings INTERFACE)
target_compile_options(velmora_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
  -Wmissing-declarations)
if(VELMORA_WERROR)
  target_compile_options(velmora_warnings INTERFACE -Werror)
endif()
# Debian's hardening (as dpkg-buildflags gives it on amd64): fortified library calls, stack
# protector and clash protection, control-flow protection, full RELRO with immediate binding,
# position-independent executables. Left out of the sanitizer builds, which check memory themselves.
if(NOT VELMORA_ASAN AND NOT VELMORA_TSAN)
  target_compile_definitions(velmora_warnings INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_compile_options(velmora_warnings INTERFACE
    -fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security)
  target_link_options(velmora_warnings INTERFACE -pie -Wl,-z,relro -Wl,-z,now)
endif()
# Sanitizer instrumentation makes GCC 12 see uninitialised reads inside the standard library
# (std::regex's std::function states) that the plain build does not have.
if(VELMORA_ASAN OR VELMORA_TSAN)
  target_compile_options(velmora_warnings INTERFACE -Wno-maybe-uninitialized)
endif()

# velmora_add_library(<target> [DEPS <libs>...] [PARTS <sub-folders>...])
# Every folder is one static library made of the sources that sit in it, and in the sub-folders
# named as its PARTS, lowest first (the engine's stages: a part includes only the parts before it
# and the folder's own files; the layers above include them all as the folder's own). The
# project's own libraries among DEPS are the folders its files may include from (checked by
# velmora_check_layers).
function(velmora_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PARTS" ${ARGN})
  set(patterns "")
  foreach(dir IN ITEMS "." ${ARG_PARTS})
    foreach(ext cpp h ui qrc)
      list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.${ext})
    endforeach()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE velmora_warnings)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY VELMORA_LIBRARIES ${target})
  set_property(GLOBAL PROPERTY VELMORA_FOLDER_${target} ${folder})
  set_property(GLOBAL PROPERTY VELMORA_DEPS_${target} ${ARG_DEPS})
  set_property(GLOBAL PROPERTY VELMORA_PARTS_${target} ${ARG_PARTS})
endfunction()

# velmora_add_program(<target> <sources>...): a program of the project, with its warnings.
function(velmora_add_program target)
  add_executable(${target} ${ARGN})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE velmora_warnings)
endfunction()

# Every folder the library may include from: its own and those of the libraries it depends on,
# directly or through another of the project's libraries.
function(_velmora_allowed_folders target out)
  get_property(folder GLOBAL PROPERTY VELMORA_FOLDER_${target})
  set(result ${folder})
  get_property(parts GLOBAL PROPERTY VELMORA_PARTS_${target})
  foreach(part IN LISTS parts)
    list(APPEND result ${folder}/${part})
  endforeach()
  get_property(deps GLOBAL PROPERTY VELMORA_DEPS_${target})
  get_property(libraries GLOBAL PROPERTY VELMORA_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep IN_LIST libraries)
      _velmora_allowed_folders(${dep} dep_folders)
      list(APPEND result ${dep_folders})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Writes the layer map (one line per library folder: "folder=allowed;allowed...") and makes every
# build check that no file includes from a folder its library does not depend on.
function(velmora_check_layers)
  get_property(libraries GLOBAL PROPERTY VELMORA_LIBRARIES)
  set(map "")
  foreach(target IN LISTS libraries)
    get_property(folder GLOBAL PROPERTY VELMORA_FOLDER_${target})
    _velmora_allowed_folders(${target} allowed)
    string(APPEND map "${folder}=${allowed}\n")
    # A library's part may include what the library may, but for the parts after it.
    get_property(parts GLOBAL PROPERTY VELMORA_PARTS_${target})
    set(above ${parts})
    foreach(part IN LISTS parts)
      list(REMOVE_ITEM above ${part})
      set(part_allowed ${allowed})
      foreach(later IN LISTS above)
        list(REMOVE_ITEM part_allowed ${folder}/${later})
      endforeach()
      string(APPEND map "${folder}/${part}=${part_allowed}\n")
    endforeach()
  endforeach()
  set(map_file ${CMAKE_BINARY_DIR}/layer_map.txt)
  file(WRITE ${map_file} "${map}")
  set(checker ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
  add_custom_target(velmora_layer_check ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DMAP=${map_file} -P ${checker}
    COMMENT "Checking that every folder includes only from the layers below it")
  foreach(target IN LISTS libraries)
    add_dependencies(${target} velmora_layer_check)
  endforeach()
  add_test(NAME layer_check COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DMAP=${map_file} -P ${checker})
  # The checker itself must refuse a tree with an upward include.
  set(fixture ${PROJECT_SOURCE_DIR}/tests/base/layer_fixture)
  add_test(NAME layer_check_refuses_upward_include
    COMMAND ${CMAKE_COMMAND} -DROOT=${fixture} -DMAP=${fixture}/layer_map.txt -P ${checker})
  set_tests_properties(layer_check_refuses_upward_include PROPERTIES WILL_FAIL TRUE)
  # And the map it is given refuses a part that includes a later part of its library.
  add_test(NAME layer_check_refuses_a_later_part
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/tests/base/layer_fixture_parts -DMAP=${map_file} -P ${checker})
  set_tests_properties(layer_check_refuses_a_later_part PROPERTIES WILL_FAIL TRUE)
endfunction()

# velmora_add_test_dir(<target> [QT] [DEPS <libs>...] [SERIAL <gtest filter>])
# One GoogleTest program per test folder; QT gives it a QApplication-owning main(). The tests
# SERIAL names (a GoogleTest filter) measure time against the wall clock: ctest runs each of
# them alone, so that the other tests' load does not decide whether they pass.
function(velmora_add_test_dir target)
  cmake_parse_arguments(ARG "QT" "SERIAL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  velmora_add_program(${target} ${sources})
  if(ARG_QT)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} velmora_qtest_main GTest::gtest)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest_main)
  endif()
  # Every parameterised case carries a name of its own; the values themselves (structs printed
  # as their bytes, pointers among them) would make the test names change from build to build.
  set(filter "*")
  if(ARG_SERIAL)
    set(filter "-${ARG_SERIAL}")
    gtest_discover_tests(${target} NO_PRETTY_VALUES TEST_FILTER "${ARG_SERIAL}"
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600 RUN_SERIAL TRUE
      DISCOVERY_TIMEOUT 60)
  endif()
  gtest_discover_tests(${target} NO_PRETTY_VALUES TEST_FILTER "${filter}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600
    DISCOVERY_TIMEOUT 60)
endfunction()
