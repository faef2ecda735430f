orvane_test(test_instruments_vn8mk2_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn8mk2_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/vn8mk2_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/handheld_tab_fixture.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180)
orvane_test(test_instruments_vn8mk2_params
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn8mk2_params.cpp ${CMAKE_CURRENT_LIST_DIR}/vn8mk2_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/params_dialog_driver.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180
            FOREIGN_LOCALE "*")
