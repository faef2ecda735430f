# Every device type orvane-sim offers, read through its tab as an operator would.
orvane_test(test_instruments_sim_plausible
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sim_plausible.cpp ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/params_dialog_driver.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120)
