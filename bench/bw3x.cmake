add_executable(bench_bw3x ${CMAKE_CURRENT_LIST_DIR}/bench_bw3x.cpp)
target_include_directories(bench_bw3x PRIVATE ${PROJECT_SOURCE_DIR})
orvane_linked(_bench_bw3x_libs orvane_instruments orvane_app orvane_sim)
target_link_libraries(bench_bw3x PRIVATE ${_bench_bw3x_libs} Qt5::Test benchmark::benchmark)
