orvane_test(test_instruments_stab_dialogs
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bw21_vn14_stab.cpp ${CMAKE_CURRENT_LIST_DIR}/test_p2_stab.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/calibration_fixture.h ${CMAKE_CURRENT_LIST_DIR}/calibration_fixture_run.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
orvane_test(test_instruments_lin_wizards
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lut_block.cpp ${CMAKE_CURRENT_LIST_DIR}/test_p2_lin_wizard.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/lut_test_util.h ${CMAKE_CURRENT_LIST_DIR}/calibration_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
orvane_test(test_instruments_bw3x_calibration
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bw3x_calibration.cpp ${CMAKE_CURRENT_LIST_DIR}/bw3x_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/calibration_fixture_run.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
