foreach(_t p12_commands p12_transfer p12_records)
  orvane_test(test_protocols_${_t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/hh_fixture.h
              LIBS orvane_protocols orvane_sim QT)
endforeach()
