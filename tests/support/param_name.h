#ifndef ORVANE_TESTS_SUPPORT_PARAM_NAME_H
#define ORVANE_TESTS_SUPPORT_PARAM_NAME_H

// Names the cases of a parameterised test after their `name` field:
//
//     INSTANTIATE_TEST_SUITE_P(Cases, MyTest, ::testing::Values(...), testsupport::ByName());

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct ByName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P> &info) const
    {
        return info.param.name;
    }
};

} // namespace testsupport

#endif
