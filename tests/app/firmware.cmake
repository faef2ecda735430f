orvane_test(test_app_fw_utils SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fw_utils.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/log_capture.h
            LIBS orvane_app QT)
