orvane_test(test_instruments_survey_files
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_survey_files.cpp
            LIBS orvane_instruments orvane_app QT TIMEOUT 120
            FOREIGN_LOCALE "*BngConverter.*:*Kml.*")
