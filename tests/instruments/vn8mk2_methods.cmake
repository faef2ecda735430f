orvane_test(test_instruments_vn8mk2_methods
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn8mk2_methods.cpp ${CMAKE_CURRENT_LIST_DIR}/vn8mk2_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/method_dialog_support.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 200)
