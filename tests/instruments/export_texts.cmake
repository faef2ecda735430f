orvane_test(test_instruments_export_texts SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_export_texts.cpp
            LIBS orvane_instruments QT TIMEOUT 60 FOREIGN_LOCALE "*")
