nearkit_add_fuzzer(fuzz_ordered_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrderedTextFuzzer.cpp LIBS nearkit_layout)
