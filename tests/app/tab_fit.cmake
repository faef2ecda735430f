orvane_test(test_app_tab_fit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tab_fit.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell_fixture.h
            LIBS orvane_instruments orvane_deviceui orvane_app orvane_sim QCustomPlot::QCustomPlot QT TIMEOUT 240)
