orvane_test(test_app_export_serial SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_export_serial.cpp
            ${CMAKE_CURRENT_LIST_DIR}/panel_fixture.h
            LIBS orvane_instruments orvane_deviceui orvane_app orvane_sim QT TIMEOUT 300)
