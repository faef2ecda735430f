orvane_test(test_link_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_log.cpp LIBS orvane_link)
