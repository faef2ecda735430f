# Build helpers shared by every folder.

if(ORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The checks' descriptors are mostly pointers: a position-dependent test program
  # needs no relocation for each, a third less disk over the whole test tree.
  add_link_options(-no-pie)
endif()
if(ORVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(ORVANE_SHARED_TESTS)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

macro(orvane_find_dependencies)
  find_package(Threads REQUIRED)
  find_package(PkgConfig REQUIRED)
  if(ORVANE_ONLY STREQUAL "" OR NOT ORVANE_ONLY STREQUAL "link")
    set(CMAKE_AUTOMOC ON)
    set(CMAKE_AUTOUIC ON)
    set(CMAKE_AUTORCC ON)
    find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Multimedia PrintSupport Test Xml)
    find_package(QCustomPlot CONFIG)
    find_package(QuaZip-Qt5)
    find_package(PROJ)
    pkg_check_modules(VORBIS IMPORTED_TARGET vorbisfile ogg)
  endif()
  pkg_check_modules(LIBUSB IMPORTED_TARGET libusb-1.0)
  pkg_check_modules(LIBFTDI IMPORTED_TARGET libftdi1)
  pkg_check_modules(BLUEZ IMPORTED_TARGET bluez)
  pkg_check_modules(UDEV IMPORTED_TARGET libudev)
  if(ORVANE_TESTS OR ORVANE_BENCH)
    find_package(GTest REQUIRED)
    include(GoogleTest)
  endif()
endmacro()

# orvane_library(<folder> [LIBS ...]): the static library orvane_<folder> made of every
# source below the folder, so that adding a file needs no edit here.
function(orvane_library folder)
  cmake_parse_arguments(L "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex ${L_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(compiled ${srcs})
  list(FILTER compiled INCLUDE REGEX "\\.(c|cpp)$")
  if(compiled)
    add_library(orvane_${folder} STATIC ${srcs})
    set(scope PUBLIC)
    # Three folder libraries link each other in a cycle (spectrum, deviceui, app;
    # see HACKING.md); moc must not wait for the other libraries, or the cycle
    # passes through the autogen targets, which CMake refuses.
    set_target_properties(orvane_${folder} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}
                          AUTOGEN_ORIGIN_DEPENDS OFF)
    # moc and uic rerun only when a file they already know changes, so a header or form
    # added to an existing build tree would never get its generated code: when the
    # globbed list changes, their stamp goes and the next build runs them again.
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/orvane_${folder}_sources.txt)
    set(old_listing "")
    if(EXISTS ${list_file})
      file(READ ${list_file} old_listing)
    endif()
    if(NOT old_listing STREQUAL "${srcs}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/orvane_${folder}_autogen/timestamp)
      file(WRITE ${list_file} "${srcs}")
    endif()
  else()
    # A folder without code yet still gives a target others can link to.
    add_library(orvane_${folder} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(orvane_${folder} ${scope} ${PROJECT_SOURCE_DIR})
  target_compile_definitions(orvane_${folder} ${scope} ORVANE_VERSION="${ORVANE_VERSION_STRING}")
  if(L_LIBS)
    target_link_libraries(orvane_${folder} ${scope} ${L_LIBS})
  endif()
endfunction()

# The folder libraries of the code, bottom up.
set(ORVANE_FOLDERS link device protocols analysis spectrum deviceui wizards instruments app)

# orvane_core_library(): with ORVANE_SHARED_TESTS, the shared library orvane_core that
# holds every folder library built, whole, with their outside libraries as its own.
function(orvane_core_library)
  set(archives "")
  set(outside "")
  set(deps "")
  foreach(dir ${ORVANE_FOLDERS})
    if(NOT TARGET orvane_${dir})
      continue()
    endif()
    get_target_property(type orvane_${dir} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND archives "$<TARGET_FILE:orvane_${dir}>")
    list(APPEND deps orvane_${dir})
    get_target_property(libs orvane_${dir} INTERFACE_LINK_LIBRARIES)
    foreach(l ${libs})
      if(NOT l MATCHES "^orvane_")
        list(APPEND outside ${l})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES outside)
  set(stub ${CMAKE_BINARY_DIR}/orvane_core.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Every object of the folder libraries comes in whole.\n")
  endif()
  add_library(orvane_core SHARED ${stub})
  set_target_properties(orvane_core PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  add_dependencies(orvane_core ${deps})
  # The archives as files, so that CMake adds none of them a second time.
  target_link_libraries(orvane_core PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive)
  set_property(TARGET orvane_core APPEND PROPERTY LINK_DEPENDS ${archives})
  target_link_libraries(orvane_core PUBLIC ${outside})
  target_include_directories(orvane_core PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(orvane_core PUBLIC ORVANE_VERSION="${ORVANE_VERSION_STRING}")
endfunction()

# orvane_linked(<out> libs...): the libraries a test or benchmark links. With
# ORVANE_SHARED_TESTS every folder library is orvane_core, which must come alone:
# an archive beside it would give the program's state twice.
function(orvane_linked out)
  set(libs "")
  foreach(l ${ARGN})
    if(ORVANE_SHARED_TESTS AND l MATCHES "^orvane_(.*)$" AND CMAKE_MATCH_1 IN_LIST ORVANE_FOLDERS)
      list(APPEND libs orvane_core)
    else()
      list(APPEND libs ${l})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libs)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# orvane_test(<name> SOURCES ... LIBS ... [QT] [TIMEOUT s] [FOREIGN_LOCALE filter]): one
# GoogleTest executable registered with CTest. QT gives it a main() with a QApplication on
# the offscreen platform and a private settings store. FOREIGN_LOCALE (with QT) registers
# the tests the gtest filter names a second time, run under a decimal comma, Arabic dates
# and a zone east of UTC (tests/support/foreign_locale.h), named with ".foreign_locale".
function(orvane_test name)
  cmake_parse_arguments(T "QT" "TIMEOUT;FOREIGN_LOCALE" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # TIMEOUT is what the test may take with only its own suite on the machine. CTest
  # gives it ORVANE_TEST_TIMEOUT_FACTOR times that, so that the bound catches a hang
  # and never a machine that other jobs starve: a row that waits out a slow line's
  # exchanges takes half of its TIMEOUT even then.
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${ORVANE_TEST_TIMEOUT_FACTOR}")
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  orvane_linked(T_LIBS ${T_LIBS})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} orvane_test_qtmain GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} orvane_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  # List-valued test properties do not survive test discovery in this CMake, so the
  # environment the tests need is set by the test support code itself.
  get_filename_component(label ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  # Listing a sanitized test's cases takes seconds on a busy machine; one that ran out
  # of this time would leave its cases out of the run.
  set(discovery_timeout 120)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${discovery_timeout}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label})
  if(T_FOREIGN_LOCALE)
    if(NOT T_QT)
      message(FATAL_ERROR "orvane_test(${name}): FOREIGN_LOCALE needs QT")
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT ${discovery_timeout}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      TEST_FILTER "${T_FOREIGN_LOCALE}"
      EXTRA_ARGS --orvane-foreign-locale
      TEST_SUFFIX .foreign_locale
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label})
  endif()
endfunction()

# orvane_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, built only with clang
# and ORVANE_FUZZ; its corpus is tests/fuzz/corpus/<name>.
function(orvane_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ORVANE_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  orvane_linked(F_LIBS ${F_LIBS})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY ORVANE_FUZZERS ${name})
endfunction()

if(ORVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Includes every <topic>.cmake beside the calling CMakeLists.txt, so that each topic's
# tests are declared in a file of their own.
macro(orvane_include_topics)
  file(GLOB _topics CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _topics)
  foreach(_t ${_topics})
    include(${_t})
  endforeach()
endmacro()
