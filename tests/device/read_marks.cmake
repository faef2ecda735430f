# Which commands each command set lets the link ask again, against the simulator.
orvane_test(test_device_read_marks SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_read_marks.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/read_marks.h
                                           ${CMAKE_CURRENT_LIST_DIR}/device_fixture.h
            LIBS orvane_device orvane_sim QT TIMEOUT 300)
