orvane_test(test_instruments_bw3x_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bw3x_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/test_bw3x_params.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/bw3x_fixture.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*Bw3xParams.*")
orvane_test(test_instruments_bw3x_logs
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bw3x_logs.cpp ${CMAKE_CURRENT_LIST_DIR}/test_bw3x_exports.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/test_bw3x_display.cpp ${CMAKE_CURRENT_LIST_DIR}/bw3x_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT FOREIGN_LOCALE "*Bw3xExports.*")
