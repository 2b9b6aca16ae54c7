nearkit_add_fuzzer(fuzz_appcast SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppcastFuzzer.cpp LIBS nearkit_ui)
