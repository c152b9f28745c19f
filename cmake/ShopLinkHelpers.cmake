# Headers that nearly every translation unit parses: json.hpp comes in through
# engine/core/Settings.h, so each one pays for it. Only system and third-party headers go in,
# so a project header that forgets an include of its own still fails somewhere.
set(SHOPLINK_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <unordered_map> <utility> <vector> <nlohmann/json.hpp>)

# shoplink_precompile(<target> [REUSE_FROM <owner>] [EXTRA <headers...>])
# Gives <target> the shared precompiled header, or reuses <owner>'s. A reusing target must be
# compiled with exactly the owner's flags (g++ warns "not used because ..." under -Winvalid-pch).
function(shoplink_precompile target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "EXTRA" ${ARGN})
  # Debug builds only, where the test build's time goes: with the headers from a precompiled
  # one, g++ 12's optimiser reports its std::string false positives (-Wstringop-overflow).
  if(NOT SHOPLINK_PCH OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${SHOPLINK_PCH_HEADERS} ${ARG_EXTRA})
  endif()
endfunction()

# SHOPLINK_ONLY_SOURCES: when set (absolute paths), the libraries compile only those of their
# sources. The ThreadSanitizer pass sets it to what its two programs link in, so it does not
# compile the whole game a second time; a source missing from the list shows as a link error.
set(SHOPLINK_ONLY_SOURCES "" CACHE STRING "Compile only these library sources (empty: all)")

# shoplink_keep_sources(<list-variable>): drops the sources SHOPLINK_ONLY_SOURCES leaves out.
function(shoplink_keep_sources var)
  if(NOT SHOPLINK_ONLY_SOURCES)
    return()
  endif()
  set(only "")
  foreach(src IN LISTS SHOPLINK_ONLY_SOURCES)
    file(REAL_PATH "${src}" real)
    list(APPEND only "${real}")
  endforeach()
  set(kept "")
  foreach(src IN LISTS ${var})
    file(REAL_PATH "${src}" real)
    if(real IN_LIST only)
      list(APPEND kept "${src}")
    endif()
  endforeach()
  set(${var} "${kept}" PARENT_SCOPE)
endfunction()

# shoplink_add_test(<name> LIBS <libs...> SOURCES <files...> [PCH_FROM <owner>])
# One test program per subsystem; every test runs headless (dummy SDL drivers) with its own data dir.
# PCH_FROM reuses the precompiled header of a target built with the same flags.
function(shoplink_add_test name)
  cmake_parse_arguments(ARG "" "PCH_FROM" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} shoplink_testsupport GTest::gtest GTest::gmock Threads::Threads)
  if(ARG_PCH_FROM)
    shoplink_precompile(${name} REUSE_FROM ${ARG_PCH_FROM})
  else()
    shoplink_precompile(${name} EXTRA <gtest/gtest.h>)
  endif()
  shoplink_unity(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      # One variable only: the discovery spreads a list's further items as properties of their
      # own. The rest of the test environment is set by the programs' main (tests/support).
      ENVIRONMENT "SDL_VIDEODRIVER=dummy"
      TIMEOUT 300)
endfunction()

# shoplink_add_pg_pass(<test program> <fixture> <url>)
# Registers the program's tests a second time, named "pg:<test>", with SHOPLINK_TEST_PG=<url>
# (the server test kit then stores in PostgreSQL) and requiring <fixture>, which starts the cluster.
function(shoplink_add_pg_pass name fixture url)
  # One value per property: the discovery script spreads a list's items as properties of their
  # own (which is also why shoplink_add_test's list sets only its first variable).
  gtest_discover_tests(${name}
    TEST_PREFIX "pg:"
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "SHOPLINK_TEST_PG=${url}"
      ENVIRONMENT_MODIFICATION "SDL_VIDEODRIVER=set:dummy"
      FIXTURES_REQUIRED ${fixture}
      TIMEOUT 300)
endfunction()

# Every directory under <root> with .cpp files becomes one test program <prefix>_<dir>_tests,
# with EXTRA_SOURCES compiled into each.
# The programs share one precompiled header: PCH_FROM's, else the first program's.
function(shoplink_add_test_dirs root prefix)
  cmake_parse_arguments(ARG "" "PCH_FROM" "LIBS;EXTRA_SOURCES" ${ARGN})
  set(owner ${ARG_PCH_FROM})
  file(GLOB dirs LIST_DIRECTORIES true ${root}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir})
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
      if(srcs)
        get_filename_component(leaf ${dir} NAME)
        shoplink_add_test(${prefix}_${leaf}_tests LIBS ${ARG_LIBS} SOURCES ${srcs} ${ARG_EXTRA_SOURCES} PCH_FROM ${owner})
        if(NOT owner)
          set(owner ${prefix}_${leaf}_tests)
        endif()
      endif()
    endif()
  endforeach()
endfunction()

# Unity builds: each target's sources compile a few to a unit, so the project headers are parsed
# and their inline code instantiated and instrumented once per unit rather than once per file.
# Off by default (an edit recompiles its whole unit); scripts/test turns it on.
option(SHOPLINK_UNITY "Compile several sources of a target as one unit" OFF)
set(SHOPLINK_UNITY_BATCH 8 CACHE STRING "Most sources in one unity unit")

# The file-scope names a source defines: what it declares at the start of a line (the house style
# does not indent namespace contents), member definitions (Foo::bar) aside. Two sources that
# define the same name (a kTag in each anonymous namespace) never share a unit. An alias, or a
# macro's fallback value (#ifndef X / #define X), is "name@hash of what it stands for": sources
# that say the same may share a unit, as C++ allows the same alias twice.
function(shoplink_file_scope_names src out)
  file(STRINGS "${src}" lines REGEX "^[A-Za-z_#]")
  set(names "")
  set(guard "")
  foreach(line IN LISTS lines)
    # Up to the first statement's end (file(STRINGS) keeps a line's semicolons escaped).
    string(REGEX REPLACE "[\\;].*$" "" line "${line}")
    if(line MATCHES "^#")
      if(line MATCHES "^#[ ]*ifndef[ ]+([A-Za-z_][A-Za-z0-9_]*)")
        set(guard "${CMAKE_MATCH_1}")
        continue()
      endif()
      if(line MATCHES "^#[ ]*define[ ]+([A-Za-z_][A-Za-z0-9_]*)" AND CMAKE_MATCH_1 STREQUAL guard)
        string(MD5 value "${line}")
        list(APPEND names "${CMAKE_MATCH_1}@${value}")
      elseif(line MATCHES "^#[ ]*(define|undef)[ ]")
        # Any other macro (say, a library's feature switch before its header) changes what the
        # sources after it in a unit see: this source compiles alone.
        set(${out} "!alone" PARENT_SCOPE)
        return()
      endif()
      set(guard "")
      continue()
    endif()
    if(line MATCHES "^namespace[ ]+([A-Za-z_][A-Za-z0-9_]*)[ ]*=(.*)")
      set(name "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "[ \t]" "" target "${CMAKE_MATCH_2}")
      string(MD5 target "${target}")
      list(APPEND names "${name}@${target}")
      continue()
    endif()
    if(line MATCHES "^(namespace|template|extern|friend|static_assert|return|using namespace|TEST|TYPED_TEST|INSTANTIATE_|BENCHMARK)")
      continue()
    endif()
    if(line MATCHES "^(struct|class|union|enum)[ ]+[A-Za-z_][A-Za-z0-9_]*[ ]*$" OR
       line MATCHES "^(struct|class|union|enum)[ ]+[A-Za-z_][A-Za-z0-9_]*;")
      continue()
    endif()
    if(line MATCHES "^(struct|class|union|enum class|enum struct|enum)[ ]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^using[ ]+([A-Za-z_][A-Za-z0-9_]*)[ ]*=(.*)")
      set(name "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "[ \t]" "" target "${CMAKE_MATCH_2}")
      string(MD5 target "${target}")
      list(APPEND names "${name}@${target}")
    elseif(line MATCHES "^using[ ]+([A-Za-z_][A-Za-z0-9_:]*::)?([A-Za-z_][A-Za-z0-9_]*)[ ]*$")
      list(APPEND names "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^typedef[ ].*[ *&]([A-Za-z_][A-Za-z0-9_]*)[ ]*$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "([A-Za-z_][A-Za-z0-9_:]*)[ ]*[(={[]")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "::" AND NOT name STREQUAL "operator")
        list(APPEND names "${name}")
      endif()
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&]([A-Za-z_][A-Za-z0-9_]*)[ ]*$")
      # A variable declared without a value ("std::mutex gLock;").
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# shoplink_names_clash(<names> <taken> <out>): whether a source's names clash with a unit's.
function(shoplink_names_clash names taken out)
  foreach(n IN LISTS names)
    string(REGEX REPLACE "@.*" "" base "${n}")
    if(base IN_LIST taken)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    set(same_base ${taken})
    list(FILTER same_base INCLUDE REGEX "^${base}@")
    list(REMOVE_ITEM same_base "${n}")
    if(same_base)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# shoplink_unity(<target>): groups <target>'s C++ sources into units of at most
# SHOPLINK_UNITY_BATCH, in source order, keeping apart two sources that define the same
# file-scope name. Sources with flags of their own stay alone; a source another target has
# already grouped keeps that target's group name, which in this target is a unit of its own.
function(shoplink_unity target)
  if(NOT SHOPLINK_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(tdir ${target} SOURCE_DIR)
  set(ngroups 0)
  set(grouped 0)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${tdir}/${src}")
    endif()
    get_source_file_property(own_defs "${src}" TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(own_opts "${src}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    get_source_file_property(skip "${src}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(taken "${src}" TARGET_DIRECTORY ${target} UNITY_GROUP)
    if(own_defs OR own_opts OR skip OR taken)
      continue()
    endif()
    shoplink_file_scope_names("${src}" names)
    if("!alone" IN_LIST names)
      continue()
    endif()
    set(chosen "")
    math(EXPR last "${ngroups} - 1")
    if(ngroups GREATER 0)
      foreach(g RANGE ${last})
        list(LENGTH group_${g} size)
        if(size GREATER_EQUAL SHOPLINK_UNITY_BATCH)
          continue()
        endif()
        shoplink_names_clash("${names}" "${group_${g}_names}" clash)
        if(NOT clash)
          set(chosen ${g})
          break()
        endif()
      endforeach()
    endif()
    if(chosen STREQUAL "")
      set(chosen ${ngroups})
      math(EXPR ngroups "${ngroups} + 1")
      set(group_${chosen} "")
      set(group_${chosen}_names "")
    endif()
    list(APPEND group_${chosen} "${src}")
    list(APPEND group_${chosen}_names ${names})
    math(EXPR grouped "${grouped} + 1")
  endforeach()
  if(grouped LESS 2)
    return()
  endif()
  math(EXPR last "${ngroups} - 1")
  foreach(g RANGE ${last})
    list(LENGTH group_${g} size)
    # A unit of one is an ordinary compile: leaving it out keeps its object name.
    if(size GREATER 1)
      set_source_files_properties(${group_${g}} TARGET_DIRECTORY ${target} PROPERTIES
        UNITY_GROUP "${target}_${g}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
