orvane_fuzzer(fuzz_frame_parser SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_frame_parser.cpp LIBS orvane_link)
orvane_fuzzer(fuzz_conn_string SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_conn_string.cpp LIBS orvane_link)
