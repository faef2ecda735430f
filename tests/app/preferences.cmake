orvane_test(test_app_preferences SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preferences.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell_fixture.h
            LIBS orvane_app orvane_sim QT)
