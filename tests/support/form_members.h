#ifndef ORVANE_TESTS_SUPPORT_FORM_MEMBERS_H
#define ORVANE_TESTS_SUPPORT_FORM_MEMBERS_H

// A hand-written form that takes its members from a generated one must hold, in
// each member, the object of that name under `root`.

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <utility>

namespace testsupport {

template <size_t N>
void expectNamedMembers(const QObject *root, const std::pair<const char *, QObject *> (&members)[N])
{
    for (const auto &m : members) {
        ASSERT_NE(m.second, nullptr) << m.first;
        EXPECT_EQ(m.second, root->findChild<QObject *>(QString::fromLatin1(m.first))) << m.first;
    }
}

} // namespace testsupport

#endif
