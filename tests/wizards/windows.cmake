orvane_test(test_wizards_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_small_windows.cpp
            ${PROJECT_SOURCE_DIR}/tests/analysis/synth_spectrum.cpp
            LIBS orvane_wizards QT)
