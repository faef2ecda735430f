orvane_test(test_instruments_vn16_data
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn16_data.cpp ${CMAKE_CURRENT_LIST_DIR}/vn16_data_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
