orvane_fuzzer(fuzz_vn20a_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vn20a_records.cpp LIBS orvane_instruments)
