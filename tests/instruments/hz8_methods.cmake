orvane_test(test_instruments_method_common
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_method_common.cpp ${CMAKE_CURRENT_LIST_DIR}/method_dialog_support.h
            LIBS orvane_instruments QT TIMEOUT 60)
orvane_test(test_instruments_hz8_methods
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hz8_methods.cpp ${CMAKE_CURRENT_LIST_DIR}/hz8_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/method_dialog_support.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 200)
