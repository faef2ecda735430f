orvane_test(test_instruments_qx07_record
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qx07_record.cpp
            LIBS orvane_instruments orvane_sim QT)
orvane_test(test_instruments_qx07_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qx07_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/qx07_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
orvane_test(test_instruments_qx07_detail
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qx07_detail.cpp ${CMAKE_CURRENT_LIST_DIR}/qx07_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
orvane_test(test_instruments_qx07_special
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qx07_special.cpp
            LIBS orvane_instruments orvane_sim QT)
orvane_test(test_instruments_qx07_export
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qx07_export.cpp ${CMAKE_CURRENT_LIST_DIR}/qx07_export_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/qx07_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*Qx07Export.*:*Qx07ExportEnds.EveryBlock*:*Qx07Extraction.AGood*")
orvane_test(test_instruments_qx07_views
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qx07_views.cpp ${CMAKE_CURRENT_LIST_DIR}/qx07_export_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/qx07_fixture.h ${CMAKE_CURRENT_LIST_DIR}/note_recorder.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
