orvane_fuzzer(fuzz_params_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_params_text.cpp LIBS orvane_deviceui)
