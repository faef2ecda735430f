orvane_test(test_instruments_hz8_data
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hz8_data.cpp ${CMAKE_CURRENT_LIST_DIR}/test_hz8_data_tab.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/hz8_data_fixture.h ${CMAKE_CURRENT_LIST_DIR}/hz8_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180
            FOREIGN_LOCALE "*Hz8Export.*:*Hz8Cores.Export*")
orvane_test(test_instruments_hz8_records
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hz8_data_records.cpp ${CMAKE_CURRENT_LIST_DIR}/hz8_data_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180
            FOREIGN_LOCALE "*Hz8Records.*Csv*:*Hz8Records.Kml*:*Hz8Logs.Exports*")
