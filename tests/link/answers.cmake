orvane_test(test_link_answers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_answers.cpp LIBS orvane_link orvane_sim)
