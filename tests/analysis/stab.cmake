orvane_test(test_analysis_stab
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stab.cpp ${CMAKE_CURRENT_LIST_DIR}/synth_spectrum.cpp
  LIBS orvane_analysis)
