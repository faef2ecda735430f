orvane_fuzzer(fuzz_audiocmpr SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_audiocmpr.cpp LIBS orvane_analysis)
