orvane_test(test_analysis_assay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_assay.cpp ${CMAKE_CURRENT_LIST_DIR}/test_dose.cpp
          ${CMAKE_CURRENT_LIST_DIR}/synth_spectrum.cpp
  LIBS orvane_analysis)
