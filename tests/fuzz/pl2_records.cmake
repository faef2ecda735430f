orvane_fuzzer(fuzz_pl2_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_pl2_records.cpp LIBS orvane_instruments)
