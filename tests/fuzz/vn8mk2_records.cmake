orvane_fuzzer(fuzz_vn8mk2_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vn8mk2_records.cpp LIBS orvane_instruments)
