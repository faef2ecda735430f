orvane_test(test_app_picked_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_picked_files.cpp
            ${CMAKE_CURRENT_LIST_DIR}/family_session.h ${CMAKE_CURRENT_LIST_DIR}/panel_fixture.h
            ${CMAKE_CURRENT_LIST_DIR}/tab_commands.h ${CMAKE_CURRENT_LIST_DIR}/picked_reads.cpp
            LIBS orvane_instruments orvane_deviceui orvane_app orvane_sim QT TIMEOUT 280)
