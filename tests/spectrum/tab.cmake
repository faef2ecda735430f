set(_synth ${PROJECT_SOURCE_DIR}/tests/analysis/synth_spectrum.cpp)
orvane_test(test_spectrum_tab SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spectrum_tab.cpp ${_synth}
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_tab_ops SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spectrum_tab_ops.cpp ${_synth}
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_tab_analyses SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spectrum_tab_analyses.cpp ${_synth}
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_peak_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_peak_dialogs.cpp ${_synth}
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_four_graph SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_four_graph.cpp
            LIBS orvane_spectrum QT)
