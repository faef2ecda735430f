orvane_test(test_analysis_peaks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_peaks.cpp ${CMAKE_CURRENT_LIST_DIR}/test_peak_util.cpp
          ${CMAKE_CURRENT_LIST_DIR}/synth_spectrum.cpp
  LIBS orvane_analysis)
