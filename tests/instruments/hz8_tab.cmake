orvane_test(test_instruments_hz8_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hz8_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/test_hz8_live.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/test_hz8_commands.cpp ${CMAKE_CURRENT_LIST_DIR}/test_hz8_screen.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/hz8_fixture.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
