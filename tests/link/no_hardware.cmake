orvane_test(test_link_no_hardware SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_no_hardware.cpp LIBS orvane_link)
