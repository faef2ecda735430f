orvane_test(test_instruments_vn16_data
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn16_data.cpp ${CMAKE_CURRENT_LIST_DIR}/vn16_data_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
orvane_test(test_instruments_vn16_exports
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn16_exports.cpp ${CMAKE_CURRENT_LIST_DIR}/vn16_data_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT
            FOREIGN_LOCALE "*EveryLogMatchesItsGoldenFiles*:*TheExampleLinesOfTheFilesStand*:*SemicolonFilesReadBack*")
target_compile_definitions(test_instruments_vn16_exports PRIVATE
                           ORVANE_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden/vn16_export")
orvane_test(test_instruments_vn16_faults
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn16_faults.cpp ${CMAKE_CURRENT_LIST_DIR}/vn16_data_fixture.h
            LIBS orvane_instruments orvane_app orvane_sim QT)
