orvane_test(test_app_console SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_console.cpp
            LIBS orvane_app QT)
