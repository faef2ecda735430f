orvane_test(test_deviceui_params_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_params_files.cpp
            LIBS orvane_deviceui QT
            FOREIGN_LOCALE "*")
orvane_test(test_deviceui_params_tree SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_params_tree.cpp
            LIBS orvane_deviceui QT
            FOREIGN_LOCALE "*")
orvane_test(test_deviceui_params_dialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_params_dialog.cpp
            ${CMAKE_CURRENT_LIST_DIR}/params_page.h
            LIBS orvane_deviceui QT
            FOREIGN_LOCALE "*")
