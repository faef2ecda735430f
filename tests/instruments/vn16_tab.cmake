orvane_test(test_instruments_vn16_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn16_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 200)
orvane_test(test_instruments_vn16_params
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn16_params.cpp ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/params_dialog_driver.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 200
            FOREIGN_LOCALE "*")
