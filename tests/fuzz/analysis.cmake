orvane_fuzzer(fuzz_nuclib SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_nuclib.cpp LIBS orvane_analysis)
orvane_fuzzer(fuzz_peak_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_peak_search.cpp LIBS orvane_analysis)
