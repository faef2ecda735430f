orvane_test(test_link_threads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_threads.cpp LIBS orvane_link)
