# Which commands each handheld generation lets the link ask again, against the simulator.
orvane_test(test_protocols_read_marks SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_read_marks.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/device/read_marks.h
            LIBS orvane_protocols orvane_sim QT TIMEOUT 300)
