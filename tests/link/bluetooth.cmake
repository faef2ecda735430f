orvane_test(test_link_bluetooth SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bluetooth.cpp LIBS orvane_link orvane_sim)
