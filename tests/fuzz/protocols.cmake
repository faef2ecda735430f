orvane_fuzzer(fuzz_hh_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_hh_records.cpp LIBS orvane_protocols)
