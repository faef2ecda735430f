orvane_test(test_link_send SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_send.cpp LIBS orvane_link orvane_sim)
