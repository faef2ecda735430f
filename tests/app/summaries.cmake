orvane_test(test_app_summaries SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_summaries.cpp
            ${CMAKE_CURRENT_LIST_DIR}/panel_fixture.h
            LIBS orvane_instruments orvane_deviceui orvane_app orvane_sim QT TIMEOUT 280)
