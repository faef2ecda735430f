orvane_test(test_app_tab_widget SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tab_widget.cpp
            LIBS orvane_app QT)
