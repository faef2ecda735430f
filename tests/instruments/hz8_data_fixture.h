#ifndef ORVANE_TESTS_INSTRUMENTS_HZ8_DATA_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_HZ8_DATA_FIXTURE_H

// The HZ-8 stored-data page on a simulated HZ-8: a P3Protocol and a P12Protocol on
// a device over loopback TCP, the page as tab 1 ("Stored data") of a tab widget
// wired to its tabSwitched, as the device tab holds it.
//
//     class MyTest : public hz8test::DataPage {};
//     TEST_F(MyTest, Reads) {
//         store([](orvsim::HandheldStore &s) { orvsim::hz8::addIdentify(s, 10, {}); });
//         ASSERT_TRUE(open());
//         click("btn_read_ident");
//     }

#include "device/p3_protocol.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/hz8/hz8_data.h"
#include "protocols/p12_protocol.h"
#include "tests/app/modal_driver.h"
#include "tests/device/device_fixture.h"
#include "tests/instruments/note_recorder.h"
#include "tests/instruments/stored_page_fixture.h"
#include "tests/instruments/stored_page_probe.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_records.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hz8test {

using orvsim::Bytes;

// The 1398-byte parameter record with the flags the page reads.
inline Bytes params(bool identify, uint32_t coreMode, uint32_t branding = 0, uint8_t detector = 0)
{
    Bytes b(1398, 0);
    orvsim::putU32(b, 6, branding);
    b[14] = detector;
    b[15] = identify ? 1 : 0;
    orvsim::putU32(b, 26, coreMode);
    return b;
}

// The 415-byte versions record with a firmware text (cut, unterminated when full).
inline Bytes versions(const std::string &text)
{
    Bytes b(415, 0);
    std::memcpy(b.data(), text.data(), std::min(b.size(), text.size()));
    return b;
}

using storedpagetest::runTool;

class DataPage : public storedpagetest::DevicePage<HZ8Data, P12Protocol> {
protected:
    void SetUp() override
    {
        start(12, "C2345678", [](orvsim::HandheldState &h) {
            orvsim::hz8::setupStore(h.store);
            h.records[8201] = params(true, 1);
            h.records[8001] = versions("1.02");
        });
    }
};

// The page with an export folder: export buttons answered through their dialogs,
// files read back by outside readers.
class ExportPage : public DataPage {
protected:
    static QString q(const std::string &s) { return QString::fromStdString(s); }
    static QByteArray readAll(const QString &path) { return storedpagetest::readAll(path); }
    QString out() const { return q(tmp.path()); }
    // Runs an export button with the folder (and the order answer) given.
    QList<testsupport::BoxSeen> save(const char *button, const QString &order = QString())
    {
        testsupport::ModalDriver driver;
        driver.files = {out()};
        if (!order.isEmpty()) driver.inputs = {order};
        click(button);
        dialogs = driver.dialogs;
        return driver.boxes;
    }
    // A CSV file as an outside reader takes it: rows of fields.
    static QList<QStringList> csvRows(const QString &path, const QString &delimiter)
    {
        return storedpagetest::csvRows(path, delimiter);
    }
    static int run(const QString &program, const QStringList &args, QString *output = nullptr)
    {
        return runTool(program, args, output);
    }
    QByteArray makeNote(double seconds) { return testsupport::makeOggNote(q(tmp.path()), seconds); }
    static QString spc(uint64_t live, uint64_t clock, const std::vector<int32_t> &counts, const QString &last)
    {
        QString s = QString::number(live) + "\n" + QString::number(clock) + "\n";
        for (int32_t c : counts) s += QString::number(c) + "\n";
        return s + last;
    }
    testsupport::TempDir tmp;
    QStringList dialogs; // the other dialogs the last save() answered
};

} // namespace hz8test

#endif
