orvane_test(test_deviceui_device_tabs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_tabs.cpp
            ${PROJECT_SOURCE_DIR}/tests/app/panel_fixture.h
            LIBS orvane_instruments orvane_deviceui orvane_app orvane_sim QT)
