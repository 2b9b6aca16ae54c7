# Shared build settings: every target of ours builds with the same warnings,
# and the sanitizer build applies to all of them, libraries included.

set(NEARKIT_WARNINGS -Wall -Wextra -Werror)
# GCC 12 at -O3 reports impossible overlaps inside std::string's own copies (its bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND NEARKIT_WARNINGS -Wno-restrict)
endif()

if(NEARKIT_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds instrument our libraries for coverage too, not only the fuzz targets.
if(NEARKIT_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Every target of ours, test helpers, benchmarks and fuzzers included, builds with the warnings.
function(nearkit_warnings target)
    target_compile_options(${target} PRIVATE ${NEARKIT_WARNINGS})
endfunction()

# nearkit_add_library(name SOURCES ... [PUBLIC_LIBS ...] [LIBS ...]): one static library per folder.
# PUBLIC_LIBS are what its headers include; LIBS only its sources need (they still reach the link).
function(nearkit_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    nearkit_warnings(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# nearkit_add_test(name SOURCES ... LIBS ... [TIMEOUT s] [ENVIRONMENT VAR=value ...]): registers one
# GoogleTest binary with CTest.
function(nearkit_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    nearkit_warnings(${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} nearkit_testsupport GTest::gtest_main GTest::gmock)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # As the server does for itself: OpenMP in the OCR library must not start a team of threads
    # per page when tests recognise pages in parallel.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "OMP_THREAD_LIMIT=1;${ARG_ENVIRONMENT}")
endfunction()

# nearkit_add_skipped_test(name REASON text): registers a test that cannot run on this machine as
# one that CTest reports skipped, with `text` in its output, so that it never vanishes unnoticed.
function(nearkit_add_skipped_test name)
    cmake_parse_arguments(ARG "" "REASON" "" ${ARGN})
    add_test(NAME ${name} COMMAND sh -c "echo 'skipped: ${ARG_REASON}'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
