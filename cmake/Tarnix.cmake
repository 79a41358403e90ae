# Shared build settings: compile options, SQLite, GoogleTest and the test helper.

option(TARNIX_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
# The fuzz build (scripts/fuzz, clang): every library instrumented for libFuzzer, and
# the fuzz targets of fuzz/.
option(TARNIX_FUZZ "Build the fuzz targets with clang's libFuzzer" OFF)

# Every library and program links this for the project's include paths and flags.
add_library(tarnix_options INTERFACE)
target_include_directories(tarnix_options INTERFACE
    ${PROJECT_SOURCE_DIR}/platform
    ${PROJECT_SOURCE_DIR})
target_compile_options(tarnix_options INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)

if(WIN32)
    # ANSI Win32 (the A functions); Windows 7 API level; no min/max macros.
    target_compile_definitions(tarnix_options INTERFACE
        WINVER=0x0601 _WIN32_WINNT=0x0601 NOMINMAX STRICT)
    # One self-contained .exe: no MinGW runtime DLLs to ship beside it.
    target_link_options(tarnix_options INTERFACE -static -static-libgcc -static-libstdc++)
    set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -O coff")
elseif(TARNIX_FUZZ)
    target_compile_options(tarnix_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tarnix_options INTERFACE -fsanitize=address,undefined)
elseif(TARNIX_SANITIZE)
    target_compile_options(tarnix_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tarnix_options INTERFACE -fsanitize=address,undefined)
endif()

# SQLite: Debian's library on the native build; on the windows build the
# amalgamation that scripts/setup generates from Debian's source package.
if(WIN32)
    set(TARNIX_SQLITE_DIR "$ENV{HOME}/.cache/tarnix/sqlite" CACHE PATH
        "Folder holding sqlite3.c and sqlite3.h (made by scripts/setup)")
    if(NOT EXISTS ${TARNIX_SQLITE_DIR}/sqlite3.c)
        message(FATAL_ERROR "No SQLite amalgamation in ${TARNIX_SQLITE_DIR}: run scripts/setup")
    endif()
    add_library(tarnix_sqlite3 STATIC ${TARNIX_SQLITE_DIR}/sqlite3.c)
    target_include_directories(tarnix_sqlite3 SYSTEM PUBLIC ${TARNIX_SQLITE_DIR})
    target_compile_definitions(tarnix_sqlite3 PUBLIC
        SQLITE_THREADSAFE=1 SQLITE_DEFAULT_FOREIGN_KEYS=0 SQLITE_OMIT_LOAD_EXTENSION)
    target_compile_options(tarnix_sqlite3 PRIVATE -O2 -w)
else()
    find_package(SQLite3 REQUIRED)
    add_library(tarnix_sqlite3 INTERFACE)
    target_link_libraries(tarnix_sqlite3 INTERFACE SQLite::SQLite3)
endif()

# GoogleTest from Debian's googletest sources, built with the same compiler.
set(TARNIX_GTEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${TARNIX_GTEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

enable_testing()
set(TARNIX_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results)
file(MAKE_DIRECTORY ${TARNIX_TEST_RESULTS})

# tarnix_checked_results(<target>)
# The target's sources test every Open Client result or cast it away on
# purpose: a result dropped by mistake does not compile.
function(tarnix_checked_results target)
    target_compile_definitions(${target} PRIVATE OC_CHECK_RESULTS)
    target_compile_options(${target} PRIVATE -Werror=unused-result)
endfunction()

# tarnix_add_tests(<name> SOURCES <files...> LIBS <libs...>)
# One GoogleTest program per folder; CTest runs it whole (under Wine on the
# windows build) and it writes its results as XML for scripts/test to count.
function(tarnix_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tarnix_options ${ARG_LIBS} gtest gtest_main)
    # Under Wine the Unix root is drive Z:; a path without a drive is relative.
    set(results ${TARNIX_TEST_RESULTS})
    if(WIN32)
        set(results Z:${results})
    endif()
    add_test(NAME ${name}
             COMMAND ${name} --gtest_output=xml:${results}/${name}.xml
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
    if(WIN32)
        # Wine programs share one desktop (focus, foreground window, clipboard):
        # window tests of two programs at once would steal each other's focus.
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop)
    endif()
endfunction()
