orvane_test(test_analysis_lin
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lin.cpp ${CMAKE_CURRENT_LIST_DIR}/synth_spectrum.cpp
  LIBS orvane_analysis)
