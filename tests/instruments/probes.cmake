# The probe families: the F77-A V2 tab, pages and exports, the ORV-485 tab and the
# HZ-4 tab and pages, each on its simulated instrument.
set(_probes ${CMAKE_CURRENT_LIST_DIR}/probes_fixture.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h)
orvane_test(test_instruments_f77av2_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_f77av2_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/test_f77av2_params.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/params_dialog_driver.h ${_probes}
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120
            FOREIGN_LOCALE "*F77Params.*")
orvane_test(test_instruments_f77av2_exports
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_f77av2_exports.cpp ${CMAKE_CURRENT_LIST_DIR}/test_f77av2_accum.cpp ${_probes}
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120 FOREIGN_LOCALE "*F77Exports.*")
orvane_test(test_instruments_orv485_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_orv485_tab.cpp ${_probes}
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120)
orvane_test(test_instruments_hz4
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hz4_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/test_hz4_data.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/test_hz4_params.cpp ${CMAKE_CURRENT_LIST_DIR}/params_dialog_driver.h ${_probes}
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120 FOREIGN_LOCALE "*Hz4Data.TheFile*:*Hz4Params.*")
