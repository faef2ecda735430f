add_executable(bench_spectrum ${CMAKE_CURRENT_LIST_DIR}/bench_spectrum.cpp)
target_include_directories(bench_spectrum PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_spectrum PRIVATE orvane_spectrum Qt5::Widgets benchmark::benchmark)
