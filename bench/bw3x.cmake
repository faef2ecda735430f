add_executable(bench_bw3x ${CMAKE_CURRENT_LIST_DIR}/bench_bw3x.cpp)
target_include_directories(bench_bw3x PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_bw3x PRIVATE orvane_instruments orvane_app orvane_sim Qt5::Test benchmark::benchmark)
