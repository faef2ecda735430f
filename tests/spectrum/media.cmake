orvane_test(test_spectrum_tar SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tar_archive.cpp
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_wav SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_wav_resample.cpp
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_small_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_small_files.cpp
            LIBS orvane_spectrum QT)
orvane_test(test_spectrum_formatting SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_formatting.cpp
            LIBS orvane_spectrum QT)
