orvane_test(test_app_user_modes SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_user_modes.cpp
            LIBS orvane_app QT)
