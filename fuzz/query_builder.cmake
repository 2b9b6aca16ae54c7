# The word search is compared with the tests' oracle, the general SQL query.
nearkit_add_fuzzer(fuzz_query_builder SOURCES ${CMAKE_CURRENT_LIST_DIR}/QueryBuilderFuzzer.cpp
    ${PROJECT_SOURCE_DIR}/tests/search/SqlOracle.cpp LIBS nearkit_search)
target_include_directories(fuzz_query_builder PRIVATE ${PROJECT_SOURCE_DIR}/tests)
