orvane_test(test_spectrum_journey SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spectrum_journey.cpp
            ${PROJECT_SOURCE_DIR}/tests/analysis/synth_spectrum.cpp
            LIBS orvane_spectrum QT)
