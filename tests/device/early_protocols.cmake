# The early generations end to end against the simulator.
foreach(_gen p1 p2 p4 pha p5 p7 p9 p16 p17 p18)
  orvane_test(test_device_${_gen} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_gen}_protocol.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/early_fixture.h
              LIBS orvane_device orvane_sim QT)
endforeach()
orvane_test(test_device_early_identify SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_early_identify.cpp
            LIBS orvane_device orvane_sim QT)
