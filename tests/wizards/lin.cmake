orvane_test(test_wizards_lin SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lin_wizard.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_etalon_page.cpp
            ${CMAKE_CURRENT_LIST_DIR}/fake_lin_wizard.h
            ${PROJECT_SOURCE_DIR}/tests/analysis/synth_spectrum.cpp
            LIBS orvane_wizards QT)
