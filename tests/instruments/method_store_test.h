#ifndef ORVANE_TESTS_INSTRUMENTS_METHOD_STORE_TEST_H
#define ORVANE_TESTS_INSTRUMENTS_METHOD_STORE_TEST_H

// The simulator's method store and the requests it saw, as the assay-method
// dialog tests read and set them, over any fixture with edit() and
// requestsSince() (tests/instruments/instrument_fixture.h):
//
//     class Hz8Methods : public methodtest::MethodStoreTest<hz8test::Hz8Test> {};
//     store("Soil", record);  EXPECT_EQ(last(8349, from), expected);
//
// MethodDialogTest adds the widgets of the method dialog a tab holds
// (tab->methodDialog()), and below are the bytes of the six-component methods
// (HZ-8, VN-8 Mk2: rows of 142 bytes from byte 16) as their tests read them.

#include "tests/app/modal_driver.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/sim/sim_methods.h"
#include "tests/support/temp_dir.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace methodtest {

template <class Base>
class MethodStoreTest : public Base {
protected:
    orvsim::Bytes stored(const std::string &name)
    {
        orvsim::Bytes b;
        this->edit([&](orvsim::Instrument &in) {
            const auto &h = orvsim::handheldState(in);
            auto it = h.methods.find(name);
            if (it != h.methods.end()) b = it->second;
        });
        return b;
    }
    void store(const std::string &name, const orvsim::Bytes &record)
    {
        this->edit([&](orvsim::Instrument &in) { orvsim::handheldState(in).methods[name] = record; });
    }
    orvsim::Bytes storedSpectrum(const std::string &method, int slot, int type)
    {
        orvsim::Bytes b;
        this->edit([&](orvsim::Instrument &in) {
            const auto &h = orvsim::handheldState(in);
            auto it = h.method_spectra.find(orvsim::MethodSpectrumKey(method, slot, type));
            if (it != h.method_spectra.end()) b = it->second;
        });
        return b;
    }
    void storeSpectrum(const std::string &method, int slot, int type, const orvsim::Bytes &block)
    {
        this->edit([&](orvsim::Instrument &in) {
            orvsim::handheldState(in).method_spectra[orvsim::MethodSpectrumKey(method, slot, type)] = block;
        });
    }
    // The payload of the newest request of `code` since `from`; empty when none.
    orvsim::Bytes last(int code, size_t from = 0) const
    {
        const auto r = this->requestsSince(from, code);
        return r.empty() ? orvsim::Bytes() : r.back().payload;
    }
    size_t count(int code, size_t from) const { return this->requestsSince(from, code).size(); }
};

inline QString q(const std::string &s) { return QString::fromStdString(s); }

// "title / text" of each box.
inline QStringList titles(const QList<testsupport::BoxSeen> &boxes)
{
    QStringList out;
    for (const testsupport::BoxSeen &b : boxes) out << b.title + " / " + b.text;
    return out;
}

// The lines of a text file, without the empty one after its last line end.
inline QStringList fileLines(const std::string &path)
{
    QStringList l = q(testsupport::readFile(path)).split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

template <class Base, class Dialog>
class MethodDialogTest : public MethodStoreTest<Base> {
protected:
    // Each test starts without a chosen method.
    void SetUp() override
    {
        Base::SetUp();
        QSettings().remove(QLatin1String(Dialog::kSettingsGroup));
    }

    // The family's own steps: the method list as the tab opens it, the firmware
    // version text, the instrument's records as they were at the start.
    virtual Dialog *openList() = 0;
    virtual void setVersion(const std::string &text) = 0;
    virtual void reinstall() = 0;

    // The editor of method `slot`, chosen on the list.
    Dialog *openEditor(int slot)
    {
        openList();
        this->click(button(QStringLiteral("btn_method_%1").arg(slot)));
        return dialog();
    }

    struct GateCase {
        const char *version;
        bool sent; // the virtual component is written
    };
    // Save to a file writes nothing; Save and Delete write the method and, past the
    // firmware gate, method 1's virtual component (as edited, then cleared).
    void expectFirmwareGate(const std::vector<GateCase> &cases)
    {
        testsupport::TempDir dir;
        int file = 0;
        for (const GateCase &c : cases) {
            reinstall();
            setVersion(c.version);
            testsupport::ModalDriver driver;
            driver.answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Ok};

            openEditor(1);
            size_t from = this->mark();
            driver.files = {q(dir.file("m" + std::to_string(++file) + ".txt"))};
            this->click(button("btn_save_to_file"));
            EXPECT_EQ(this->count(8349, from), 0u) << c.version;
            EXPECT_EQ(this->count(8561, from), 0u) << c.version;
            EXPECT_EQ(this->count(8001, from), 0u) << c.version;

            const auto writes = [&](const char *b, const orvsim::Bytes &expected) {
                const size_t at = this->mark();
                this->click(button(b));
                EXPECT_EQ(this->count(8349, at), 1u) << c.version << " " << b;
                ASSERT_EQ(this->count(8561, at), c.sent ? 1u : 0u) << c.version << " " << b;
                if (c.sent) {
                    EXPECT_EQ(this->last(8561, at), expected) << c.version << " " << b;
                }
            };
            const orvsim::Bytes read = orvsim::p12VirtualComponent(1, "KUTh", "%", 1.5f, 0.25f, 3e-4f);
            // Save: the virtual component as edited, bytes 80 to 91 cleared.
            line("edit_virtComp_const2")->setText("0.75");
            line("edit_virtComp_units")->setText("ppm");
            orvsim::Bytes saved = orvsim::p12VirtualComponent(1, "KUTh", "ppm", 1.5f, 0.75f, 3e-4f);
            std::memset(saved.data() + 80, 0, 12);
            writes("btn_save", saved);
            // Delete: enabled 0 and cleared from byte 44 to 91, the rest as read.
            openEditor(1);
            orvsim::Bytes deleted = read;
            orvsim::putU32(deleted, 32, 0);
            std::memset(deleted.data() + 44, 0, 48);
            writes("btn_delete_method", deleted);
            const QStringList boxes = {
                "Calibration / Calibration saved.", "Calibration / Calibration saved.",
                "Method / Do you really want to delete this measure method?\nThis action is not recoverable!!!\n",
                "Calibration / Calibration deleted."};
            EXPECT_EQ(titles(driver.boxes), boxes) << c.version;
        }
    }

    Dialog *dialog() const { return this->tab->methodDialog(); }
    // The object name of the page the dialog shows.
    static QString page(const Dialog *d)
    {
        auto *w = d ? d->template findChild<QStackedWidget *>("widgets") : nullptr;
        return w && w->currentWidget() ? w->currentWidget()->objectName() : QString();
    }
    template <class W = QWidget>
    W *widget(const QString &name) const
    {
        return dialog() ? dialog()->template findChild<W *>(name) : nullptr;
    }
    QPushButton *button(const QString &name) const { return widget<QPushButton>(name); }
    QLineEdit *line(const QString &name) const { return widget<QLineEdit>(name); }
};

constexpr size_t kRowBytes = 142;
inline size_t rowAt(int r) { return 16 + kRowBytes * size_t(r); }

inline std::string textAt(const orvsim::Bytes &b, size_t at, size_t width)
{
    std::string s;
    for (size_t i = at; i < at + width && i < b.size() && b[i]; ++i) s.push_back(char(b[i]));
    return s;
}
inline void putText(orvsim::Bytes &b, size_t at, size_t width, const std::string &s)
{
    std::memset(b.data() + at, 0, width);
    std::memcpy(b.data() + at, s.data(), std::min(width, s.size()));
}
inline void putF(orvsim::Bytes &b, size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
inline float getF(const orvsim::Bytes &b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}
inline uint16_t getU16(const orvsim::Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// What an untouched save writes for the record `b` it read: rows 0 to 6 get the
// method name `rowName`, row 0's times and spectrum choice, row 0 correction 1 and
// its first flag set, rows 1 to 6 their three flags from whether they have a
// component name; the key becomes `name`; every other byte stays.
inline orvsim::Bytes untouchedSave(orvsim::Bytes b, const std::string &name, const std::string &rowName)
{
    putText(b, 0, 16, name);
    const orvsim::Bytes row0(b.begin() + long(rowAt(0)), b.begin() + long(rowAt(1)));
    for (int r = 0; r < 7; ++r) {
        const size_t o = rowAt(r);
        std::memset(b.data() + o, 0, 15);
        std::memcpy(b.data() + o, rowName.data(), std::min<size_t>(15, rowName.size()));
        std::memcpy(b.data() + o + 60, row0.data() + 60, 12);  // the three times
        std::memcpy(b.data() + o + 140, row0.data() + 140, 2); // the spectrum choice
        if (r == 0) {
            putF(b, o + 80, 1.0f);
            b[o + 74] = 1;
            b[o + 75] = 0;
        } else {
            const uint8_t used = b[o + 16] ? 1 : 0;
            for (size_t f : {74, 76, 78}) {
                b[o + f] = used;
                b[o + f + 1] = 0;
            }
        }
    }
    return b;
}

} // namespace methodtest

#endif
