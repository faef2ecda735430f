orvane_test(test_spectrum_n42 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_n42_channels.cpp
            ${CMAKE_CURRENT_LIST_DIR}/n42_check.cpp
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_n42_identify SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_n42_identify.cpp
            ${CMAKE_CURRENT_LIST_DIR}/n42_check.cpp ${CMAKE_CURRENT_LIST_DIR}/sync_counter.cpp
            LIBS orvane_spectrum QT FOREIGN_LOCALE "*IdentifyExport.*")
