orvane_test(test_device_seeker SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_seeker.cpp
            LIBS orvane_device orvane_sim QT)
orvane_test(test_device_net_seeker SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_net_seeker.cpp
            LIBS orvane_device QT)
