# The word plan the search builds is compared with the tests' oracle, the general SQL query.
include(${PROJECT_SOURCE_DIR}/tests/search/Oracle.cmake)
nearkit_add_fuzzer(fuzz_query_builder SOURCES ${CMAKE_CURRENT_LIST_DIR}/QueryBuilderFuzzer.cpp LIBS nearkit_search_oracle)
