orvane_test(test_instruments_param_rows SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_param_rows.cpp
            LIBS orvane_instruments QT TIMEOUT 60
            FOREIGN_LOCALE "*")
