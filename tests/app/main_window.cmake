orvane_test(test_app_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell_fixture.h
            LIBS orvane_app orvane_sim QT TIMEOUT 180)
