orvane_test(test_instruments_vn20_tab SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn20_tab.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vn20_fixture.h LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120)
orvane_test(test_instruments_vn20_assay SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn20_assay.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vn20_fixture.h LIBS orvane_instruments orvane_app orvane_sim Qt5::Network QT
            TIMEOUT 120)
orvane_test(test_instruments_vn20_tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn20_tools.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vn20_fixture.h LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120)
orvane_test(test_instruments_vn20_pages SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vn20_pages.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vn20_fixture.h LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 120
            FOREIGN_LOCALE "*Vn20LogPage.Cells*:*Vn20LogPage.Entries*:*Vn20ParamsPage.*")
