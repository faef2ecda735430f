orvane_test(test_link_last_cmd SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_last_cmd.cpp LIBS orvane_link orvane_sim)
