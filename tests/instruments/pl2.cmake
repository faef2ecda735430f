orvane_test(test_instruments_pl2_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pl2_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/test_pl2_screen.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/test_pl2_params.cpp ${CMAKE_CURRENT_LIST_DIR}/pl2_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/params_dialog_driver.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180
            FOREIGN_LOCALE "*Pl2Params*")
orvane_test(test_instruments_pl2_data
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pl2_data.cpp ${CMAKE_CURRENT_LIST_DIR}/pl2_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180)
orvane_test(test_instruments_pl2_records
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pl2_identify.cpp ${CMAKE_CURRENT_LIST_DIR}/test_pl2_users.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/pl2_records_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h ${PROJECT_SOURCE_DIR}/tests/spectrum/n42_check.cpp
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180
            FOREIGN_LOCALE "*Pl2Identify.*Export*:*Pl2FirstRespond.Export*")
orvane_test(test_instruments_pl2_logs
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pl2_logs.cpp ${CMAKE_CURRENT_LIST_DIR}/pl2_records_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180
            FOREIGN_LOCALE "*Pl2Logs.*Export*:*Pl2Logs.LogTexts*:*Pl2Stab.TheFileHolds*")
