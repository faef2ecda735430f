#ifndef ORVANE_TESTS_INSTRUMENTS_CALIBRATION_FIXTURE_RUN_H
#define ORVANE_TESTS_INSTRUMENTS_CALIBRATION_FIXTURE_RUN_H

// Runs a measurement that a dialog started on the simulator, one second at a
// time, without waiting on the wall clock:
//
//     int delivered = 0;
//     QObject::connect(p2.get(), &P2Protocol::spectrumData, [&](std::shared_ptr<Spectrum>) { ++delivered; });
//     caltest::runSeconds([&] { return orvsim::stepP2(*sim); }, [&] { return delivered; },
//                         [&] { return dialog.isVisible(); }, 60);

#include <QCoreApplication>
#include <QTest>

#include <functional>

namespace caltest {

// While `running` holds, up to `seconds` times: `step` sends one second
// (returning the spectra sent, 0 when the instrument does not measure) and the
// spectra are awaited through `delivered`. Returns the seconds sent.
inline int runSeconds(const std::function<int()> &step, const std::function<int()> &delivered,
                      const std::function<bool()> &running, int seconds)
{
    int sent = 0;
    for (int i = 0; i < seconds && running(); ++i) {
        const int before = delivered();
        const int n = step();
        if (n == 0) {
            QCoreApplication::processEvents();
            continue;
        }
        ++sent;
        if (!QTest::qWaitFor([&] { return delivered() >= before + n || !running(); }, 5000)) break;
    }
    return sent;
}

} // namespace caltest

#endif
