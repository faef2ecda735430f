orvane_test(test_spectrum_program_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_program_settings.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sync_counter.cpp
            LIBS orvane_spectrum QT)
