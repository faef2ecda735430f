orvane_fuzzer(fuzz_mfw SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mfw.cpp LIBS orvane_app)
