# The sanitizers' settings of the tests (a leak of the offscreen platform plugin is known).
add_executable(bench_vn20 ${CMAKE_CURRENT_LIST_DIR}/bench_vn20.cpp ${PROJECT_SOURCE_DIR}/tests/support/sanitizer_options.cpp)
target_include_directories(bench_vn20 PRIVATE ${PROJECT_SOURCE_DIR})
orvane_linked(_bench_vn20_libs orvane_instruments orvane_sim)
target_link_libraries(bench_vn20 PRIVATE ${_bench_vn20_libs} benchmark::benchmark Qt5::Widgets)
