foreach(_t p22 p15_p24 p11 p25 p14)
  orvane_test(test_protocols_${_t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/hh_fixture.h
              LIBS orvane_protocols orvane_sim QT)
endforeach()
