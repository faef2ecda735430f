orvane_test(test_link_comm SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_comm.cpp LIBS orvane_link)
