# Device files and the generations built on them or beside them: end to end through
# the link library to the simulator.
foreach(topic p8_files p10_protocol p13_protocol p6_protocol p19_protocol controllers)
  orvane_test(test_device_${topic} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${topic}.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/device_fixture.h
              LIBS orvane_device orvane_sim QT)
endforeach()
