orvane_fuzzer(fuzz_hz8_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_hz8_records.cpp LIBS orvane_instruments)
