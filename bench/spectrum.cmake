add_executable(bench_spectrum ${CMAKE_CURRENT_LIST_DIR}/bench_spectrum.cpp)
target_include_directories(bench_spectrum PRIVATE ${PROJECT_SOURCE_DIR})
orvane_linked(_bench_spectrum_libs orvane_spectrum)
target_link_libraries(bench_spectrum PRIVATE ${_bench_spectrum_libs} Qt5::Widgets benchmark::benchmark)
