orvane_test(test_device_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_core.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/device_fixture.h
            LIBS orvane_device orvane_sim QT)
orvane_test(test_device_p3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_p3_protocol.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/device_fixture.h
            LIBS orvane_device orvane_sim QT)
