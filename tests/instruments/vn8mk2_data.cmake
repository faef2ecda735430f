orvane_test(test_instruments_vn8mk2_data
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn8mk2_data.cpp ${CMAKE_CURRENT_LIST_DIR}/vn8mk2_data_fixture.h
                    ${PROJECT_SOURCE_DIR}/tests/spectrum/n42_check.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180
            FOREIGN_LOCALE "*Vn8Export.*")
orvane_test(test_instruments_vn8mk2_records
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn8mk2_records.cpp ${CMAKE_CURRENT_LIST_DIR}/vn8mk2_data_fixture.h
                    ${PROJECT_SOURCE_DIR}/tests/spectrum/n42_check.cpp
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180
            FOREIGN_LOCALE "*Vn8Survey.Export*:*Vn8Alarms.Export*:*Vn8Stab.*Export*:*Vn8Logs.*")
