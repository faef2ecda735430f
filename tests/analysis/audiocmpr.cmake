orvane_test(test_analysis_audiocmpr SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_audiocmpr.cpp
            LIBS orvane_analysis TIMEOUT 180)
