orvane_test(test_instruments_vn19bg_tab
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn19bg_tab.cpp ${CMAKE_CURRENT_LIST_DIR}/vn19bg_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
orvane_test(test_instruments_vn19bg_params
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn19bg_params.cpp ${CMAKE_CURRENT_LIST_DIR}/vn19bg_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*")
orvane_test(test_instruments_vn19bg_data
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn19bg_data.cpp ${CMAKE_CURRENT_LIST_DIR}/vn19bg_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
orvane_test(test_instruments_vn19bg_exports
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn19bg_exports.cpp ${CMAKE_CURRENT_LIST_DIR}/vn19bg_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*Vn19bgGolden.*:*Vn19bgExport.Gdal*:*Vn19bgExport.Spectra*")
target_compile_definitions(test_instruments_vn19bg_exports PRIVATE
                           ORVANE_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden/vn19bg_export")
