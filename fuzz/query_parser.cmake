# The query language lives with the tests, as their oracle's input.
include(${PROJECT_SOURCE_DIR}/tests/search/Oracle.cmake)
nearkit_add_fuzzer(fuzz_query_parser SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_parser.cpp LIBS nearkit_search_oracle)
