#ifndef ORVANE_TESTS_INSTRUMENTS_PL2_RECORDS_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_PL2_RECORDS_FIXTURE_H

// The PL-2 "Stored data" page of a PL2DeviceUI in a device panel, on a simulated
// PL-2 whose record store a test fills (tests/sim/sim_pl2_records.h):
//
//     class MyTest : public pl2test::Pl2Records {};
//     TEST_F(MyTest, Reads) {
//         ASSERT_TRUE(openWith([](orvsim::HandheldStore &s) { orvsim::pl2::addLog(s, 1, 0, "x"); },
//                              "tab_logs"));
//         EXPECT_TRUE(press("btn_read_logs").isEmpty());
//     }

#include "app/permissions.h"
#include "app/session_settings.h"
#include "instruments/pl2/pl2_data.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/pl2_fixture.h"
#include "tests/sim/sim_pl2_records.h"
#include "tests/instruments/stored_page_probe.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>

#include <deque>
#include <functional>
#include <vector>

namespace pl2test {

using orvsim::Bytes;

class Pl2Records : public Pl2Test, protected storedpagetest::PageProbe {
protected:
    using Pl2Test::click;
    using storedpagetest::PageProbe::click;

    void SetUp() override
    {
        Pl2Test::SetUp();
        QSettings().clear();
    }
    void TearDown() override
    {
        SessionSettings::remove(Permissions::SESSION_KEY);
        Pl2Test::TearDown();
    }

    // Opens the tab on a PL-2 whose store `fill` prepares and shows the record tab
    // `tabPage` of "Stored data".
    bool openWith(const std::function<void(orvsim::HandheldStore &)> &fill, const char *tabPage)
    {
        if (!openPl2([&](orvsim::Instrument &in) {
                orvsim::HandheldStore &s = orvsim::handheldState(in).store;
                orvsim::pl2::setupStore(s);
                if (fill) fill(s);
            }))
            return false;
        panel->resize(1200, 820);
        panel->show();
        tab->form()->tab_widget->setCurrentIndex(1);
        auto *tabs = w<QTabWidget>("tab_data");
        auto *pageWidget = w(tabPage);
        if (!tabs || !pageWidget) return false;
        tabs->setCurrentWidget(pageWidget);
        return pageWidget->isVisible();
    }

    PL2Data *page() const { return tab->storedData(); }
    QWidget *probedPage() const override { return page(); }
    orvsim::Simulator &probedSim() const override { return *sim; }
    storeddata::StoredDataFrame *probedFrame() const override { return page()->frame(); }

    QList<QStringList> table(const char *name) const
    {
        QList<QStringList> out;
        for (int r = 0; r < rows(name); ++r) out << rowCells(name, r);
        return out;
    }
    // Which cells of a row are centred (both ways).
    std::vector<bool> centred(const char *table, int row) const
    {
        std::vector<bool> out;
        QAbstractItemModel *m = model(table);
        for (int c = 0; m && c < m->columnCount(); ++c)
            out.push_back(m->index(row, c).data(Qt::TextAlignmentRole).toInt() == int(Qt::AlignCenter));
        return out;
    }
    QWidget *indexWidget(const char *table, int row, int column) const
    {
        return w<QTableView>(table)->indexWidget(model(table)->index(row, column));
    }
    // Clicks a button with its dialogs answered: file dialogs from `files`, input
    // dialogs from `inputs`, message boxes with `answers` (else OK). The boxes' texts.
    QStringList press(const char *button, std::deque<QString> files = {}, std::deque<QString> inputs = {},
                      std::deque<QMessageBox::StandardButton> answers = {})
    {
        testsupport::ModalDriver driver;
        driver.files = std::move(files);
        driver.inputs = std::move(inputs);
        driver.answers = std::move(answers);
        auto *b = w<QPushButton>(button);
        if (!b) return {QStringLiteral("<no button %1>").arg(QString::fromLatin1(button))};
        b->click();
        lastBoxes = driver.boxes;
        return driver.texts();
    }

    static QString q(const std::string &s) { return QString::fromStdString(s); }
    static QByteArray bytes(const QString &path) { return storedpagetest::readAll(path); }
    static QByteArray bytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())); }
    // Every file under a folder, with its path.
    static QStringList filesUnder(const QString &folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) out << it.next();
        return out;
    }

    QList<testsupport::BoxSeen> lastBoxes;
};

} // namespace pl2test

#endif
