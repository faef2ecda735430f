orvane_test(test_device_spectrum SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spectrum.cpp
            LIBS orvane_device)
