orvane_test(test_deviceui_gendlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gendlg.cpp
            LIBS orvane_deviceui QT)
