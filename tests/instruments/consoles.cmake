orvane_test(test_instruments_bw21
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bw21_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/console_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*Bw21Params.*")
orvane_test(test_instruments_vn12
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn12_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/console_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*Vn12Params.*")
orvane_test(test_instruments_vn3
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn3_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/console_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*Vn3Params.*")
orvane_test(test_instruments_vn14
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn14_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/console_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*Vn14Params.*")
orvane_test(test_instruments_console_preferences
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_console_preferences.cpp ${CMAKE_CURRENT_LIST_DIR}/console_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
