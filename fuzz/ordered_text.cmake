# The reading-order fuzzer; included from this folder's CMakeLists.txt.
add_executable(fuzz_ordered_text ${CMAKE_CURRENT_LIST_DIR}/OrderedTextFuzzer.cpp)
target_compile_options(fuzz_ordered_text PRIVATE ${NEARKIT_WARNINGS} -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_ordered_text PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_ordered_text PRIVATE nearkit_extract)
