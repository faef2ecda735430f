add_executable(bench_protocols ${CMAKE_CURRENT_LIST_DIR}/bench_protocols.cpp)
target_include_directories(bench_protocols PRIVATE ${PROJECT_SOURCE_DIR})
orvane_linked(_bench_protocols_libs orvane_protocols orvane_sim)
target_link_libraries(bench_protocols PRIVATE ${_bench_protocols_libs} benchmark::benchmark)
