# shoplink_add_test(<name> LIBS <libs...> SOURCES <files...>)
# One test program per subsystem; every test runs headless (dummy SDL drivers) with its own data dir.
function(shoplink_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} shoplink_testsupport GTest::gtest GTest::gmock Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;SHOPLINK_ASSET_DIR=${SHOPLINK_ASSET_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1"
      TIMEOUT 300)
endfunction()

# Every directory under <root> with .cpp files becomes one test program <prefix>_<dir>_tests.
function(shoplink_add_test_dirs root prefix)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB dirs LIST_DIRECTORIES true ${root}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir})
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
      if(srcs)
        get_filename_component(leaf ${dir} NAME)
        shoplink_add_test(${prefix}_${leaf}_tests LIBS ${ARG_LIBS} SOURCES ${srcs})
      endif()
    endif()
  endforeach()
endfunction()
