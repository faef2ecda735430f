orvane_test(test_instruments_stored_data
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stored_data_frame.cpp ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
