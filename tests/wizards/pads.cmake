orvane_test(test_wizards_pads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reference_page.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_pad_wizard.cpp
            ${PROJECT_SOURCE_DIR}/tests/analysis/synth_spectrum.cpp
            LIBS orvane_wizards QT)
