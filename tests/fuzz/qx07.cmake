orvane_fuzzer(fuzz_qx07_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_qx07_records.cpp LIBS orvane_instruments)
