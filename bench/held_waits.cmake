if(TARGET orvane_instruments)
  add_executable(bench_held_waits ${CMAKE_CURRENT_LIST_DIR}/bench_held_waits.cpp)
  target_include_directories(bench_held_waits PRIVATE ${PROJECT_SOURCE_DIR})
  orvane_linked(_bench_held_waits_libs orvane_instruments orvane_app orvane_sim)
  target_link_libraries(bench_held_waits PRIVATE ${_bench_held_waits_libs} benchmark::benchmark Qt5::Widgets
                                                 Qt5::Test)
endif()
