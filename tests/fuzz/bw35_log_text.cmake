orvane_fuzzer(fuzz_bw35_log_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bw35_log_text.cpp LIBS orvane_instruments)
