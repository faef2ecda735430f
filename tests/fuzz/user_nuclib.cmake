orvane_fuzzer(fuzz_user_nuclib SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_user_nuclib.cpp LIBS orvane_instruments)
