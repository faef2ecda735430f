# The HZ-8 parameter page and user nuclide library dialog, driven directly over a
# simulated HZ-8.
orvane_test(test_instruments_hz8_user_nuclib
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hz8_user_nuclib.cpp ${CMAKE_CURRENT_LIST_DIR}/hz8_pages_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120)
orvane_test(test_instruments_hz8_params
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hz8_params.cpp ${CMAKE_CURRENT_LIST_DIR}/hz8_pages_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120
            FOREIGN_LOCALE "*")
orvane_test(test_instruments_hz8_tab_pages
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hz8_tab_pages.cpp ${CMAKE_CURRENT_LIST_DIR}/hz8_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/hz8_pages_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120)
