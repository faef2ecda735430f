orvane_test(test_app_connect_dialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_connect_dialog.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell_fixture.h
            LIBS orvane_app orvane_sim QT)
