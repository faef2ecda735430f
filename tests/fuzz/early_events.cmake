orvane_fuzzer(fuzz_early_events SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_early_events.cpp LIBS orvane_device)
