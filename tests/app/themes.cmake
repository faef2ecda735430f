orvane_test(test_app_themes SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_themes.cpp
            LIBS orvane_app QT)
