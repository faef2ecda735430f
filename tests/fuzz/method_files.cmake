orvane_fuzzer(fuzz_method_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_method_files.cpp LIBS orvane_instruments)
