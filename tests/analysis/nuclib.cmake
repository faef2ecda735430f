orvane_test(test_analysis_nuclib
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_nuclib.cpp ${CMAKE_CURRENT_LIST_DIR}/test_ident.cpp
          ${CMAKE_CURRENT_LIST_DIR}/synth_spectrum.cpp
  LIBS orvane_analysis)
