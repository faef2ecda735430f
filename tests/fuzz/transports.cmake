orvane_fuzzer(fuzz_discovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_discovery.cpp LIBS orvane_link)
orvane_fuzzer(fuzz_bt_events SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bt_events.cpp LIBS orvane_link)
