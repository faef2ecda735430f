orvane_test(test_app_helpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_helpers.cpp
            LIBS orvane_app QT)
