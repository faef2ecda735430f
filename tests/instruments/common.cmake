orvane_test(test_instruments_common
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_count_series.cpp ${CMAKE_CURRENT_LIST_DIR}/test_note_player.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/test_csv_formulas.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments QT)
orvane_test(test_instruments_live_accumulator SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_live_accumulator.cpp
            LIBS orvane_instruments QT TIMEOUT 60)
orvane_test(test_instruments_board_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_board_records.cpp
            LIBS orvane_instruments QT TIMEOUT 60)
