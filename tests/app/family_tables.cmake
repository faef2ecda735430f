orvane_test(test_app_family_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_destructive_questions.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_param_files.cpp ${CMAKE_CURRENT_LIST_DIR}/test_method_files_cut.cpp
            ${CMAKE_CURRENT_LIST_DIR}/family_session.h
            ${CMAKE_CURRENT_LIST_DIR}/panel_fixture.h ${CMAKE_CURRENT_LIST_DIR}/box_answerer.h
            LIBS orvane_instruments orvane_deviceui orvane_app orvane_sim QT TIMEOUT 280
            FOREIGN_LOCALE "*ParamFiles.*")
