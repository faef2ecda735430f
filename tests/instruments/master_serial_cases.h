#ifndef ORVANE_TESTS_INSTRUMENTS_MASTER_SERIAL_CASES_H
#define ORVANE_TESTS_INSTRUMENTS_MASTER_SERIAL_CASES_H

// The Master serial number of the parameter pages (MASTER mode), case by case:
// the serial the instrument holds, what the operator types, what goes out on the
// serial command and what "DEVICES" says.
//
//     for (const auto &c : paramstest::masterSerialCases('G', true)) {
//         ... open the page with c.serial, type c.entered, accept ...
//         paramstest::expectMasterSerial(c, sentSerials, devicesLines);
//     }

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paramstest {

struct MasterSerialCase {
    const char *name;
    std::string serial;
    bool failFirstRead; // the serial read when the page opens is refused
    QString entered;    // empty: untouched
    std::string sent;   // empty: nothing sent
    QString line;       // empty: no serial line
};

// `model` is the serial's first character; `failedRead` adds the case of a
// refused first read.
inline std::vector<MasterSerialCase> masterSerialCases(char model, bool failedRead)
{
    const std::string m(1, model);
    std::vector<MasterSerialCase> cases = {
        {"untouched", m + "0012345", false, "", "", ""},
        {"a new tail", m + "7712345", false, "98765", m + "0098765", "Master serial number set: OK"},
        {"too short", m + "0012345", false, "987", "", "Invalid Master serial number!"},
        {"not eight characters", m + "00123", false, "98765", "", "Invalid Master serial number!"},
        {"not letters or digits", m + "0/12345", false, "98765", "", "Invalid Master serial number!"},
    };
    if (failedRead)
        cases.push_back({"the first read failed", m + "0012345", true, "98765", "", "Invalid Master serial number!"});
    return cases;
}

// `serials`: the payloads of the serial commands sent; `devices`: the lines.
template <class Payload>
void expectMasterSerial(const MasterSerialCase &c, const std::vector<Payload> &serials, const QStringList &devices)
{
    if (c.sent.empty()) {
        EXPECT_TRUE(serials.empty());
    } else {
        ASSERT_EQ(serials.size(), 1u);
        EXPECT_EQ(std::string(serials[0].begin(), serials[0].end()), c.sent);
    }
    QStringList want;
    if (!c.line.isEmpty()) want << c.line;
    want << "Parameters set: OK";
    EXPECT_EQ(devices, want);
}

} // namespace paramstest

#endif
