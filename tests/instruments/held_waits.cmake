orvane_test(test_instruments_held_waits
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_held_waits.cpp ${CMAKE_CURRENT_LIST_DIR}/hz8_data_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 240)
