orvane_test(test_wizards_stab SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stab_dialog.cpp
            ${PROJECT_SOURCE_DIR}/tests/analysis/synth_spectrum.cpp
            LIBS orvane_wizards QT)
