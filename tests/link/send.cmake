orvane_test(test_link_send SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_send.cpp LIBS orvane_link orvane_sim)
# A reply that races the line's close: lost once in a few dozen runs when the end
# of the line dropped a filled slot.
add_test(NAME Send.Repeated COMMAND test_link_send --gtest_repeat=50
         --gtest_filter=Lines/Send.AReplyFollowedAtOnceByTheCloseIsTaken/*:Lines/Send.LineDroppedDuringALongWaitEndsItAtOnce/*)
set_tests_properties(Send.Repeated PROPERTIES TIMEOUT 240 LABELS link)
