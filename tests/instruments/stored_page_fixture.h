#ifndef ORVANE_TESTS_INSTRUMENTS_STORED_PAGE_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_STORED_PAGE_FIXTURE_H

// A stored-data page of a handheld family on its simulated instrument: a
// P3Protocol and the generation's protocol on a PXXDevice over loopback TCP, the
// page as tab 1 ("Stored data") of a tab widget wired to its tabSwitched, as the
// device tab holds it. A family's fixture names its page and protocol, the
// simulator's device type and serial number, and what the instrument holds first:
//
//     class DataPage : public storedpagetest::DevicePage<HZ8Data, P12Protocol> {
//         void SetUp() override { start(12, "C2345678", [](orvsim::HandheldState &h) { ... }); }
//     };

#include "device/p3_protocol.h"
#include "device/pxx_device.h"
#include "tests/device/device_fixture.h"
#include "tests/instruments/stored_page_probe.h"
#include "tests/sim/sim_handheld.h"

#include <QLabel>
#include <QSettings>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>

namespace storedpagetest {

template <class Page, class Protocol>
class DevicePage : public devicetest::DeviceTest, protected PageProbe {
protected:
    QWidget *probedPage() const override { return page; }
    orvsim::Simulator &probedSim() const override { return *sim; }
    storeddata::StoredDataFrame *probedFrame() const override { return page->frame(); }

    // Connects the device to a fresh simulator that `setup` has prepared.
    void start(int deviceType, const std::string &serial, const std::function<void(orvsim::HandheldState &)> &setup)
    {
        devicetest::DeviceTest::SetUp();
        QSettings().clear();
        orvsim::Config c = orvsim::configForType(deviceType);
        c.serial = serial;
        sim = std::make_unique<orvsim::Simulator>(c);
        orvsim::attachHandheld(*sim);
        if (setup) handheld(setup);
        dev = std::make_unique<PXXDevice>();
        ASSERT_TRUE(devicetest::connectDevice(*dev, *sim));
        p3 = std::make_shared<P3Protocol>();
        protocol = std::make_shared<Protocol>();
        ASSERT_TRUE(dev->registerProtocol(p3));
        ASSERT_TRUE(dev->registerProtocol(protocol));
    }
    void TearDown() override
    {
        host.reset();
        dev.reset();
        sim.reset();
        devicetest::DeviceTest::TearDown();
    }

    // Builds the page, enters its tab.
    bool open(int width = 1100, int height = 760)
    {
        host = std::make_unique<QTabWidget>();
        host->addTab(new QLabel(QStringLiteral("Summary")), QStringLiteral("Summary"));
        page = new Page(p3, protocol);
        host->addTab(page, QStringLiteral("Stored data"));
        QObject::connect(host.get(), &QTabWidget::currentChanged, page, &Page::tabSwitched);
        host->resize(width, height);
        host->show();
        host->setCurrentIndex(1);
        return page->isVisible();
    }
    // Leaves the page and enters it again.
    void reenter()
    {
        host->setCurrentIndex(0);
        host->setCurrentIndex(1);
    }

    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<PXXDevice> dev;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<Protocol> protocol;
    std::unique_ptr<QTabWidget> host;
    Page *page = nullptr;
};

} // namespace storedpagetest

#endif
