orvane_test(test_app_device_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_panel.cpp
            ${CMAKE_CURRENT_LIST_DIR}/panel_fixture.h
            LIBS orvane_app orvane_sim QT)
