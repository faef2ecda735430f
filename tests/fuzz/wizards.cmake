orvane_fuzzer(fuzz_etalon_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_etalon_file.cpp LIBS orvane_wizards)
