# The search's oracle: the query language, its general SQL condition and the query text the AI
# app's words make in it. Production searches by words alone; the tests and the fuzzers check it
# against this. Included by both, so that the fuzz build, which has no tests, builds it too.
if(NOT TARGET nearkit_search_oracle)
    add_library(nearkit_search_oracle STATIC
        ${CMAKE_CURRENT_LIST_DIR}/QueryLanguage.cpp ${CMAKE_CURRENT_LIST_DIR}/QuerySql.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QueryText.cpp ${CMAKE_CURRENT_LIST_DIR}/SqlOracle.cpp)
    nearkit_warnings(nearkit_search_oracle)
    target_include_directories(nearkit_search_oracle PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(nearkit_search_oracle PUBLIC nearkit_search)
endif()
