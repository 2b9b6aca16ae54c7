nearkit_add_fuzzer(fuzz_config_merge SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigMergeFuzzer.cpp LIBS nearkit_setup)
