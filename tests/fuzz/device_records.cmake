orvane_fuzzer(fuzz_device_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_device_records.cpp LIBS orvane_device)
