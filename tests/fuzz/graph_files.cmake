orvane_fuzzer(fuzz_graph_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_graph_file.cpp LIBS orvane_spectrum)
