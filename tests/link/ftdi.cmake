orvane_test(test_link_ftdi SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ftdi.cpp LIBS orvane_link orvane_sim)
