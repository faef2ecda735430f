orvane_test(test_link_stress SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stress.cpp LIBS orvane_link orvane_sim TIMEOUT 240)
# A race that shows once in many runs fails this nearly every time: the cases where
# lines close beside traffic, many times over (under ThreadSanitizer in its tree).
add_test(NAME Stress.Repeated COMMAND test_link_stress --gtest_repeat=25
         --gtest_filter=Stress.RepeatedOpenCloseBesideTraffic:Stress.EveryReplyComesFromItsOwnLine:Stress.GivingUpBesideRepliesAndTheCloseEndsOnlyTheWait:Stress.ACallbackEndingTheLineFromARequestersReadBesideADisconnect)
set_tests_properties(Stress.Repeated PROPERTIES TIMEOUT 280 LABELS link)
# Whose answer a request gets, over lines whose delays change, with give-ups and
# closes: each run a few seconds.
add_test(NAME Stress.AnswersRepeated COMMAND test_link_stress --gtest_repeat=8
         --gtest_filter=Stress.EveryRequestGetsItsOwnAnswerWhateverTheLineDoes)
set_tests_properties(Stress.AnswersRepeated PROPERTIES TIMEOUT 280 LABELS link)
