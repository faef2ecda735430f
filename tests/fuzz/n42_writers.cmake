orvane_fuzzer(fuzz_n42_identify SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_n42_identify.cpp LIBS orvane_spectrum)
