orvane_test(test_link_doors SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_doors.cpp LIBS orvane_link orvane_sim TIMEOUT 280)
