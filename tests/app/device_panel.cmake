orvane_test(test_app_device_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_panel.cpp
            ${CMAKE_CURRENT_LIST_DIR}/panel_fixture.h
            LIBS orvane_app orvane_sim QT)
# The panel knows a window's owner on every event dispatcher: the table again on
# Qt's own, without glib's main loop.
add_test(NAME OpenedFrom/BoxesWithoutParent.GoAsTheLineDrops.no_glib
         COMMAND test_app_device_panel --gtest_filter=OpenedFrom/BoxesWithoutParent.*
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(OpenedFrom/BoxesWithoutParent.GoAsTheLineDrops.no_glib
                     PROPERTIES ENVIRONMENT QT_NO_GLIB=1 TIMEOUT 120 LABELS app)
