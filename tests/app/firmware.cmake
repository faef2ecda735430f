orvane_test(test_app_fw_utils SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fw_utils.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/log_capture.h
            LIBS orvane_app QT)
orvane_test(test_app_firmware_wizard SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_firmware_wizard.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/modal_driver.h
                                             ${CMAKE_CURRENT_LIST_DIR}/http_server.h
            LIBS orvane_app orvane_device orvane_sim Qt5::Network QT TIMEOUT 240)
