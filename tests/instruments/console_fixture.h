#ifndef ORVANE_TESTS_INSTRUMENTS_CONSOLE_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_CONSOLE_FIXTURE_H

// The BW-21, VN-3, VN-12 and VN-14 tabs in a device panel on their simulated
// instrument, with what their tests read and press:
//
//     class Bw21Tab : public consoletest::ConsoleTest<BW21DeviceUI> {};
//     TEST_F(Bw21Tab, Starts) {
//         ASSERT_TRUE(openType(1));
//         click(command("Start measure"));
//         EXPECT_EQ(spectrumValue("Live time"), "59 [ms]");
//         bool ok = runPage([&] { return BW21Params(tab->p1Protocol(), Permissions()).show("BW-21"); },
//                           [](ParamsDialog *d) { paramstest::set(d, "Gain ADC", 7); });
//     }

#include "deviceui/params_dialog.h"
#include "spectrum/spec_graph.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/instruments/params_dialog_driver.h"
#include "tests/support/param_name.h"
#include "tests/support/qt_test_env.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <vector>

namespace consoletest {

using instrumenttest::Rows;

template <class Tab>
class ConsoleTest : public instrumenttest::TabTest<Tab> {
protected:
    using Base = instrumenttest::TabTest<Tab>;

    void SetUp() override
    {
        Base::SetUp();
        testsupport::clearSettings();
    }
    void TearDown() override
    {
        Base::TearDown();
        testsupport::clearSettings();
    }

    bool openType(int type, const std::function<void(orvsim::Instrument &)> &setup = {})
    {
        return this->openTab(orvsim::configForType(type), setup);
    }

    Rows spectrumSummary() const { return Base::rowsOf(this->tab->form()->spectrum_summary); }
    QString spectrumValue(const QString &label) const
    {
        for (const auto &r : spectrumSummary())
            if (r.first == label) return r.second;
        return QStringLiteral("<missing>");
    }
    static QStringList labelsOf(const Rows &rows)
    {
        QStringList out;
        for (const auto &r : rows) out << r.first;
        return out;
    }

    // Graph slot `slot` as the graph holds it: its values.
    std::vector<int> slotData(int slot) const
    {
        const TGraphSpectrum &s = this->tab->graph()->spect[slot];
        return std::vector<int>(s.data, s.data + std::max(0, s.channels));
    }

    // Runs `show` (a parameter page's show()) with `edit` applied to its
    // dialog, which is then accepted (or cancelled). What the dialog showed
    // is kept in `title`, `file`, `buttons` and `paths`. Returns show()'s result.
    bool runPage(const std::function<bool()> &show, const std::function<void(ParamsDialog *)> &edit = {},
                 bool accept = true)
    {
        opened = 0;
        QPointer<QDialog> last;
        QTimer timer;
        // Polls for the page's dialog, so that a file dialog that `edit` opens can
        // be answered by a ModalDriver of its own.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *pd = qobject_cast<ParamsDialog *>(QApplication::activeModalWidget());
            if (!pd || pd == last) return;
            last = pd;
            ++opened;
            title = pd->windowTitle();
            buttons = paramstest::buttonsOf(pd);
            paths = paramstest::pathsUnder(pd->tree()->invisibleRootItem());
            if (edit) edit(pd);
            paramstest::finish(pd, accept);
        });
        timer.start(5);
        return show();
    }
    // Inside `edit`: the file that Save proposes (the dialog is cancelled).
    static QString proposedFile(ParamsDialog *d)
    {
        testsupport::ModalDriver files;
        files.files.push_back(QString());
        paramstest::pressButton(d, QStringLiteral("Save"));
        return files.offered.value(0);
    }

    int opened = 0;
    QString title;
    QStringList buttons;
    QStringList paths;
};

} // namespace consoletest

#endif
