#ifndef ORVANE_TESTS_INSTRUMENTS_BW3X_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_BW3X_FIXTURE_H

// The BW-3x tab in a device panel on a simulated BW-3x (device type 4):
//
//     class MyTest : public bw3xtest::Bw3xTest {};
//     TEST_F(MyTest, Works) {
//         orvsim::Bw3xSetup s;
//         s.standby = false;
//         ASSERT_TRUE(open(s));
//         click(command("Start measure"));
//     }

#include "instruments/bw3x/bw35_device_ui.h"
#include "instruments/common/storeddata/frame.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim_p2.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p4.h"
#include "tests/sim/sim_p4_entries.h"
#include "tests/sim/sim_records.h"

#include <QTreeWidgetItemIterator>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace bw3xtest {

using instrumenttest::Rows;

class Bw3xTest : public instrumenttest::TabTest<BW35DeviceUI> {
protected:
    // Connects a panel to a simulated BW-3x installed from `setup`; `more`
    // changes the instrument further before the panel connects.
    bool open(const orvsim::Bw3xSetup &setup = orvsim::Bw3xSetup(),
              const std::function<void(orvsim::Instrument &)> &more = {})
    {
        return openTab(orvsim::configForType(4), [&](orvsim::Instrument &in) {
            orvsim::installBw3x(in, setup);
            if (more) more(in);
        });
    }

    // Sends live spectra as the slave board does while measuring.
    void pushSpectrum(uint32_t live, uint32_t clock, uint32_t total, int16_t fwhm = 712, int16_t sequence = 1,
                      uint16_t base = 0)
    {
        sim->pushEvent(2020, orvsim::p2SpectrumEvent(live, clock, total, 1024, fwhm, sequence, base));
    }
    void pushGm(int16_t gm) { sim->pushEvent(2031, orvsim::p2GmEvent(gm, 0)); }
    // Every log entry (8010) answered later than the frame's time slice: a read
    // lets events run after each entry, as it does on a slow line.
    void slowEntries()
    {
        orvsim::Fault f;
        f.kind = orvsim::FaultKind::Delay;
        f.code = 8010;
        f.pause_ms = storeddata::StoredDataFrame::kSliceMs + 20;
        sim->addFault(f);
    }

    // Every row, a dose's other units (under its row) too, in their order.
    Rows spectrumSummary() const
    {
        Rows rows;
        for (QTreeWidgetItemIterator it(tab->form()->spectrum_summary); *it; ++it)
            rows.emplace_back((*it)->text(0), (*it)->text(1));
        return rows;
    }
    QStringList spectrumValues(const QString &label) const
    {
        QStringList out;
        for (const auto &r : spectrumSummary())
            if (r.first == label) out << r.second;
        return out;
    }
};

// Runs `look` on the next modal dialog of class D (not a message box) that
// opens while it lives, then closes it with `accept` (or rejects it).
template <class D = QDialog>
class ModalLook {
public:
    explicit ModalLook(std::function<void(D *)> look = {}, bool accept = false)
        : look_(std::move(look)), accept_(accept)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!d || qobject_cast<QMessageBox *>(d) || d == last_) return;
            last_ = d;
            ++seen;
            if (look_) look_(d);
            if (accept_)
                d->accept();
            else
                d->reject();
        });
        timer_.start(5);
    }
    int seen = 0;

private:
    std::function<void(D *)> look_;
    bool accept_;
    QTimer timer_;
    QPointer<QDialog> last_;
};

} // namespace bw3xtest

#endif
