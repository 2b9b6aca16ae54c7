# Shared build settings: every target of ours builds with the same warnings,
# and the sanitizer build applies to all of them, libraries included.

set(NEARKIT_WARNINGS -Wall -Wextra -Werror)

if(NEARKIT_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(NEARKIT_FUZZ)
    # Coverage for every library, so the fuzzers see into the code they drive.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# nearkit_add_library(name SOURCES ... LIBS ...): one static library per folder.
function(nearkit_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${NEARKIT_WARNINGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# nearkit_add_test(name SOURCES ... LIBS ...): registers one GoogleTest binary with CTest.
function(nearkit_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${NEARKIT_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} nearkit_testsupport GTest::gtest_main GTest::gmock)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
