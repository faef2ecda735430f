orvane_test(test_link_identify SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_identify.cpp LIBS orvane_link orvane_sim)
