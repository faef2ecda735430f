add_executable(bench_analysis ${CMAKE_CURRENT_LIST_DIR}/bench_analysis.cpp
               ${PROJECT_SOURCE_DIR}/tests/analysis/synth_spectrum.cpp)
target_include_directories(bench_analysis PRIVATE ${PROJECT_SOURCE_DIR})
orvane_linked(_bench_analysis_libs orvane_analysis)
target_link_libraries(bench_analysis PRIVATE ${_bench_analysis_libs} benchmark::benchmark benchmark::benchmark_main)
