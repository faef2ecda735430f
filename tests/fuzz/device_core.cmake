orvane_fuzzer(fuzz_net_device_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_net_device_list.cpp LIBS orvane_device)
