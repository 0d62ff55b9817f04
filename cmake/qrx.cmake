# Settings every target of the project shares.

# A developer machine with ccache rebuilds other checkouts of the tree from its cache; a
# machine without it (CI) builds as before.
find_program(QRX_CCACHE ccache)
if(QRX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${QRX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QRX_CCACHE})
endif()

# mold links a sanitized test program in a fraction of the default linker's time, and a cold
# build links over a hundred of them; without it the default linker serves.
find_program(QRX_MOLD mold)
if(QRX_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Sources are UTF-8; narrow literals become GBK bytes, the client's text inside. The execution
# charset is named GB18030: it encodes every GBK character with exactly the GBK bytes, and it
# also accepts the few characters GBK lacks that the standard headers put in literals (<chrono>
# spells the micro sign), which plain GBK refuses to compile.
add_compile_options(-finput-charset=UTF-8 -fexec-charset=GB18030)
# Boost.Asio's headers define its non-template functions inline in every unit that includes
# them, for each unit to compile again; with this they are declarations, and qrx_asio
# (qrx_client/net/asio) holds the one definition every program links.
add_compile_definitions(BOOST_ASIO_SEPARATE_COMPILATION)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
# GCC 12 sees overlapping copies inside std::string's inlined appends that cannot happen (its
# bug 105651) once optimising at -O2 and above, as the plain build does.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND NOT QRX_SANITIZE AND NOT QRX_TSAN)
  add_compile_options(-Wno-restrict)
endif()
if(QRX_WERROR)
  add_compile_options(-Werror)
endif()

if(QRX_SANITIZE)
  # The sanitized build is the one every test runs against. At -O1 it compiles in well under
  # half the time of -O2 (the sanitizers' own advice for exact reports, too), and line tables
  # are all its stack traces need.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  # The sanitizers' instrumentation makes GCC 12 report uninitialised values inside the
  # standard library (std::regex, std::function) that are not there; the plain build keeps
  # the warning.
  add_compile_options(-Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QRX_TSAN)
  if(QRX_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot share a build with AddressSanitizer")
  endif()
  # A build of its own (scripts/test --tsan): ThreadSanitizer cannot share a process with
  # AddressSanitizer. -O1 and line tables, as for the other sanitizers.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # Boost.Asio uses standalone atomic fences, which the sanitizer does not model; GCC warns
  # of that at every use. Its reports still cover the accesses around them.
  add_compile_options(-Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# qrx_add_gtest(<name> [X_CLIENT] [EACH_CASE] SOURCES <files...> LIBS <targets...>
#               [LABELS <labels...>])
# One GoogleTest program, one CTest test: the program runs all its cases in one process, as
# GoogleTest means it to. Starting a sanitized program that loads Qt costs a quarter of a second
# before its first case, and most cases take less than that; a case that fails, or a program
# that crashes, shows in the output CTest prints for the program (run it with --gtest_filter
# to repeat one case).
# EACH_CASE: each case is a CTest test of its own, run in a process of its own.
# SHARDS n: the cases are dealt into n CTest tests (name.1 ... name.n), each a process running
# its share by GoogleTest's sharding: a long program then keeps within the time-out of one test
# on a slow machine, and its shares run side by side where there are cores for them.
# X_CLIENT: the program talks to an X server itself. The X keyboard library copies names
# with strndup from buffers not ended where its length says, which the sanitizer's strict
# string checks take for an overflow: they are off for it (the other checks stand).
function(qrx_add_gtest name)
  cmake_parse_arguments(ARG "X_CLIENT;EACH_CASE" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  # Linked at a fixed address, the program starts without relocating itself first.
  # ThreadSanitizer's memory layout needs a position-independent program.
  if(NOT QRX_TSAN)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_X_CLIENT)
    list(APPEND properties
      ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::strict_string_checks=0")
  endif()
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_EACH_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      PROPERTIES ${properties})
  elseif(ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR shard "${index} + 1")
      add_test(NAME ${name}.${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
      set_tests_properties(${name}.${shard} PROPERTIES ${properties})
      set_property(TEST ${name}.${shard} APPEND PROPERTY ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${name} PROPERTIES ${properties})
  endif()
endfunction()

# qrx_add_bench(<name> [WINDOWS] SOURCES <files...> LIBS <targets...>)
# A Google Benchmark program under bench/; built with the project, never run by the tests.
# WINDOWS: its main program makes the application before the benchmarks and ends it after them.
function(qrx_add_bench name)
  cmake_parse_arguments(ARG "WINDOWS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_WINDOWS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qrx_bench_app_main)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  endif()
endfunction()

# qrx_add_existing_subdirs(<folders...>)
# Adds each folder that has a CMakeLists.txt, in the order given (the order dependencies flow).
function(qrx_add_existing_subdirs)
  foreach(folder IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()
