orvane_test(test_instruments_vn20a_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn20a_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/test_vn20a_params.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/vn20a_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120
            FOREIGN_LOCALE "*Vn20aParams.*")
orvane_test(test_instruments_vn20a_data
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn20a_data.cpp ${CMAKE_CURRENT_LIST_DIR}/test_vn20a_exports.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/test_vn20a_records.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/vn20a_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 150
            FOREIGN_LOCALE "*Vn20aExports.OnePallet*:*Vn20aExports.TheSystemLog*:*Vn20aRecords.*")
orvane_test(test_instruments_vn20a_methods
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn20a_methods.cpp ${CMAKE_CURRENT_LIST_DIR}/vn20a_fixture.h
                    ${CMAKE_CURRENT_LIST_DIR}/method_dialog_support.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 150)
