orvane_test(test_spectrum_spc SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_simple_spectrum_serializer.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_spc_file.cpp
            LIBS orvane_spectrum QT)
