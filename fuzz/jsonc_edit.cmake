nearkit_add_fuzzer(fuzz_jsonc_edit SOURCES ${CMAKE_CURRENT_LIST_DIR}/JsoncEditFuzzer.cpp LIBS nearkit_setup)
