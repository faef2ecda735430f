orvane_fuzzer(fuzz_vn16_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vn16_records.cpp LIBS orvane_instruments)
orvane_fuzzer(fuzz_vn16_effi_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vn16_effi_table.cpp LIBS orvane_instruments)
