orvane_test(test_layers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_layers.cpp TIMEOUT 60)
target_compile_definitions(test_layers PRIVATE ORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
