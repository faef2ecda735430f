orvane_fuzzer(fuzz_lut_block SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lut_block.cpp LIBS orvane_instruments)
