orvane_test(test_link_idle_wait SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_idle_wait.cpp LIBS orvane_link orvane_sim)
