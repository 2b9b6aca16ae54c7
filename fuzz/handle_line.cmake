nearkit_add_fuzzer(fuzz_handle_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/HandleLineFuzzer.cpp LIBS nearkit_mcp)
