#ifndef ORVANE_BENCH_HZ8_PAGE_H
#define ORVANE_BENCH_HZ8_PAGE_H

// The HZ-8 "Stored data" page on a simulated HZ-8 over loopback TCP, as the device
// tab holds it, with the records `fill` puts into the instrument's store and the
// page's tab `tab` in front (the operator's click implies it).

#include "bench/bench_page.h"
#include "device/p3_protocol.h"
#include "instruments/hz8/hz8_data.h"
#include "protocols/p12_protocol.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_records.h"

#include <QTabWidget>

#include <functional>
#include <memory>

namespace benchhz8 {

struct Page {
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<PXXDevice> dev;
    std::shared_ptr<P3Protocol> p3 = std::make_shared<P3Protocol>();
    std::shared_ptr<P12Protocol> p12 = std::make_shared<P12Protocol>();
    std::unique_ptr<QTabWidget> host;
    HZ8Data *page = nullptr;

    bool open(const char *tab, const std::function<void(orvsim::HandheldStore &)> &fill)
    {
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(12));
        sim->withInstrument([&](orvsim::Instrument &in) {
            auto &h = orvsim::handheldState(in);
            orvsim::hz8::setupStore(h.store);
            h.store.index_events.clear();
            orvsim::Bytes params(1398, 0);
            params[15] = 1;
            h.records[8201] = params;
            fill(h.store);
        });
        dev = std::make_unique<PXXDevice>();
        if (!benchpage::connectDevice(*dev, *sim, 12, {p3, p12})) return false;
        host = std::make_unique<QTabWidget>();
        page = new HZ8Data(p3, p12);
        benchpage::hostPage(*host, page);
        auto *tabs = page->findChild<QTabWidget *>(QStringLiteral("tab_data"));
        QWidget *front = page->findChild<QWidget *>(QString::fromLatin1(tab));
        if (!tabs || !front) return false;
        tabs->setCurrentWidget(front);
        benchpage::settle();
        return front->isVisible();
    }
    void close()
    {
        host.reset();
        dev.reset();
        sim.reset();
    }
};

} // namespace benchhz8

#endif
