orvane_fuzzer(fuzz_vn19bg_survey SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vn19bg_survey.cpp LIBS orvane_instruments)
orvane_fuzzer(fuzz_vn19bg_stab SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vn19bg_stab.cpp LIBS orvane_instruments)
orvane_fuzzer(fuzz_vn19bg_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vn19bg_log.cpp LIBS orvane_instruments)
