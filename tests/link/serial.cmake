orvane_test(test_link_serial SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_serial.cpp LIBS orvane_link)
