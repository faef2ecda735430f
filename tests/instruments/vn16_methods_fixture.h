#ifndef ORVANE_TESTS_INSTRUMENTS_VN16_METHODS_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_VN16_METHODS_FIXTURE_H

// The VN-16 and VN-17 method dialogs over the protocols of a simulated VN-16
// (type 15) or VN-17 (type 21) that a device panel identified. The panel keeps the
// generic tab (no family tab is registered here); a host stands in for the
// family's tab: it builds the model's dialog, and on method_calib(page) deletes it
// (deleteLater) and builds a new one on that page. Tests run once per model:
//
//     class MyTest : public vn16test::Vn16MethodsTest {};
//     TEST_P(MyTest, Works) {
//         ASSERT_TRUE(open());
//         openEditor(1);
//         click(button("btn_save"));
//     }
//     INSTANTIATE_TEST_SUITE_P(Models, MyTest, vn16test::kModels, vn16test::modelName);

#include "instruments/vn16/vn16_method_calib_widget.h"
#include "instruments/vn16/vn16_method_dialog.h"
#include "instruments/vn16/vn17_method_calib_widget.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/instruments/method_store_test.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_p12_records.h"
#include "tests/sim/sim_vn16_methods.h"

#include "deviceui/p3base_device_ui.h"
#include "protocols/p15_protocol.h"
#include "protocols/p24_protocol.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '{' << l.join(" | ").toStdString() << '}'; }

namespace vn16test {

using orvsim::Bytes;

const auto kModels = ::testing::Values(15, 21);
inline std::string modelName(const ::testing::TestParamInfo<int> &info) { return info.param == 15 ? "VN16" : "VN17"; }

// Byte positions in a 1598-byte method record.
const size_t kRow = 158;
inline size_t rowAt(int r) { return 16 + kRow * size_t(r); }

// Stands in for the family's tab.
class MethodHost : public QWidget {
public:
    std::function<VN16MethodDialog *(QWidget *)> make;
    QPointer<VN16MethodDialog> dialog;
    int built = 0;

    void open(int page)
    {
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
        dialog = make(this);
        ++built;
        QObject::connect(dialog.data(), &VN16MethodDialog::method_calib, this, [this](int p) { open(p); });
        dialog->showPage(page);
        dialog->show();
    }
};

class Vn16MethodsTest : public methodtest::MethodStoreTest<instrumenttest::TabTest<GenericDeviceUI>>,
                        public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // The generic tab: its protocols are what the family's tab would hand over.
        paneltest::PanelTest::SetUp();
        QSettings().remove(QLatin1String(VN16MethodDialog::kSettingsGroup));
    }
    void TearDown() override
    {
        host.reset();
        paneltest::drain();
        instrumenttest::TabTest<GenericDeviceUI>::TearDown();
    }

    int model() const { return GetParam(); }

    // The panel on a simulated instrument holding the six methods of
    // installVn16Methods(), which `setup` may change then.
    bool open(const std::function<void(orvsim::Instrument &)> &setup = {})
    {
        auto all = [setup](orvsim::Instrument &in) {
            orvsim::installVn16Methods(in);
            if (setup) setup(in);
        };
        if (!openTab(orvsim::configForType(model()), all, [](orvsim::Simulator &s) { orvsim::attachHandheld(s); }))
            return false;
        host = std::make_unique<MethodHost>();
        for (const auto &p : tab->protocols()) {
            if (auto p15 = std::dynamic_pointer_cast<P15Protocol>(p))
                host->make = [p15](QWidget *parent) -> VN16MethodDialog * {
                    auto *d = new VN16MethodCalibrationWidget(p15, parent);
                    d->setLoadPauseMs(0);
                    return d;
                };
            if (auto p24 = std::dynamic_pointer_cast<P24Protocol>(p))
                host->make = [p24](QWidget *parent) -> VN16MethodDialog * {
                    auto *d = new VN17MethodCalibrationWidget(p24, parent);
                    d->setLoadPauseMs(0);
                    return d;
                };
        }
        return bool(host->make);
    }

    VN16MethodDialog *dialog() const { return host ? host->dialog.data() : nullptr; }
    static QString page(const VN16MethodDialog *d)
    {
        auto *w = d ? d->findChild<QStackedWidget *>("widgets") : nullptr;
        return w && w->currentWidget() ? w->currentWidget()->objectName() : QString();
    }
    template <class W = QWidget>
    W *widget(const QString &name) const
    {
        return dialog() ? dialog()->findChild<W *>(name) : nullptr;
    }
    QPushButton *button(const QString &name) const { return widget<QPushButton>(name); }
    QLineEdit *line(const QString &name) const { return widget<QLineEdit>(name); }

    VN16MethodDialog *openList()
    {
        host->open(1);
        return dialog();
    }
    VN16MethodDialog *openEditor(int slot)
    {
        openList();
        click(button(QStringLiteral("btn_method_%1").arg(slot)));
        return dialog();
    }

    // "title / text" of each message box the driver answered.
    static QStringList seen(const testsupport::ModalDriver &driver)
    {
        QStringList out;
        for (const testsupport::BoxSeen &b : driver.boxes) out << b.title + " / " + b.text;
        return out;
    }

    std::unique_ptr<MethodHost> host;
};

inline std::string textAt(const Bytes &b, size_t at, size_t width)
{
    std::string s;
    for (size_t i = at; i < at + width && i < b.size() && b[i]; ++i) s.push_back(char(b[i]));
    return s;
}
inline float getF(const Bytes &b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}
inline void putF(Bytes &b, size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
inline uint16_t getU16(const Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline uint64_t getU64(const Bytes &b, size_t at)
{
    return uint64_t(orvsim::getU32(b, at)) | uint64_t(orvsim::getU32(b, at + 4)) << 32;
}

} // namespace vn16test

#endif
