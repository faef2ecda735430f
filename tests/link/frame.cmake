orvane_test(test_link_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_frame.cpp LIBS orvane_link)
orvane_test(test_link_conn_string SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_conn_string.cpp LIBS orvane_link)
