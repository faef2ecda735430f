orvane_test(test_spectrum_graph SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spec_graph.cpp
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_graph_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spec_graph_files.cpp
            ${CMAKE_CURRENT_LIST_DIR}/n42_check.cpp
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_specpan.cpp
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_graph_reference SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spec_graph_reference.cpp
            LIBS orvane_spectrum QT)
target_compile_definitions(test_spectrum_graph_reference PRIVATE
                           ORVANE_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden/graph")
orvane_test(test_spectrum_graph_blend SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_graph_blend.cpp
            LIBS orvane_spectrum QT)
