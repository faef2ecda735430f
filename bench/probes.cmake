add_executable(bench_probes ${CMAKE_CURRENT_LIST_DIR}/bench_probes.cpp)
target_include_directories(bench_probes PRIVATE ${PROJECT_SOURCE_DIR})
orvane_linked(_bench_probes_libs orvane_instruments orvane_app orvane_sim)
target_link_libraries(bench_probes PRIVATE ${_bench_probes_libs} Qt5::Test benchmark::benchmark)
