orvane_test(test_instruments_device_preferences SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_preferences.cpp
            LIBS orvane_instruments QT TIMEOUT 60)
