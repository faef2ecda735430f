orvane_test(test_link_stress SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stress.cpp LIBS orvane_link orvane_sim TIMEOUT 240)
