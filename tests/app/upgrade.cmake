orvane_test(test_app_upgrade SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_upgrade.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/http_server.h
                                     ${CMAKE_CURRENT_LIST_DIR}/box_answerer.h
            LIBS orvane_app QuaZip::QuaZip Qt5::Network QT)
