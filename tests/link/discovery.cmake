orvane_test(test_link_discovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_discovery.cpp LIBS orvane_link orvane_sim)
