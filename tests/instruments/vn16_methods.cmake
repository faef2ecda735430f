foreach(_topic vn16_methods vn16_method_files)
  orvane_test(test_instruments_${_topic}
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_topic}.cpp ${CMAKE_CURRENT_LIST_DIR}/vn16_methods_fixture.h
                      ${CMAKE_CURRENT_LIST_DIR}/method_dialog_support.h ${CMAKE_CURRENT_LIST_DIR}/instrument_fixture.h
              LIBS orvane_instruments orvane_app orvane_sim QT TIMEOUT 200)
endforeach()
