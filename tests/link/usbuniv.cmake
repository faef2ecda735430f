orvane_test(test_link_usbuniv SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_usbuniv.cpp LIBS orvane_link orvane_sim)
