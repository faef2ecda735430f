orvane_fuzzer(fuzz_probe_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_probe_records.cpp LIBS orvane_instruments)
