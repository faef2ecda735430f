orvane_test(test_instruments_handheld_frame
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_handheld_frame.cpp
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 180)
