// The VN-20 generation end to end: its device files, the status worker on the
// device's idle thread, and the computations of its protocol.
#include "device/p10_comm.h"
#include "device/p10_protocol.h"
#include "device/p10_spectrum.h"
#include "device/protocol.h"
#include "device/pxx_device.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_p10.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using devicetest::connectDevice;
using devicetest::waitFor;
using orvsim::Bytes;

namespace {

class P10Test : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        devicetest::DeviceTest::SetUp();
        sim_ = std::make_unique<orvsim::Simulator>(orvsim::configForType(9));
        dev_ = std::make_unique<PXXDevice>();
        ASSERT_TRUE(connectDevice(*dev_, *sim_));
        ASSERT_EQ(dev_->type(), 9);
        p10_ = std::make_shared<P10Protocol>();
        ASSERT_TRUE(dev_->registerProtocol(p10_));
        // Receivers record where and in which order the signals came.
        QObject::connect(p10_.get(), &P10Protocol::statusChanged, [this](P10_status s) {
            order_.push_back("status");
            statuses_.push_back(s);
            on_gui_ &= QThread::currentThread() == qApp->thread();
        });
        auto spectrum = [this](const char *what) {
            return [this, what](std::shared_ptr<Spectrum> s) {
                order_.push_back(what);
                spectra_.push_back(s);
                on_gui_ &= QThread::currentThread() == qApp->thread();
            };
        };
        QObject::connect(p10_.get(), &P10Protocol::spectrumSecLin, spectrum("lin"));
        QObject::connect(p10_.get(), &P10Protocol::spectrumSecRaw, spectrum("raw"));
        QObject::connect(p10_.get(), &P10Protocol::spectrumStab, spectrum("stab"));
        QObject::connect(p10_.get(), &P10Protocol::stabEntryAdded, [this](P10_stab_log_entry e) {
            order_.push_back("added");
            added_.push_back(e);
        });
        QObject::connect(p10_.get(), &P10Protocol::stabLogEntry, [this](P10_stab_log_entry e) {
            order_.push_back("entry");
            entries_.push_back(e);
        });
    }
    void TearDown() override
    {
        dev_.reset();
        sim_.reset();
        devicetest::DeviceTest::TearDown();
    }
    void edit(const std::function<void(orvsim::Instrument &)> &fn) { sim_->withInstrument(fn); }
    // One status-information event announcing a new status; returns once the
    // worker's pass has read "run/status".
    void announce(uint32_t state = P8_STATE_NEW_STATUS)
    {
        int opens = opensOf("run/status");
        sim_->pushEvent(P8_EVENT_STATUS_INFO, orvsim::statusInfo(state));
        if (state == P8_STATE_NEW_STATUS) {
            ASSERT_TRUE(waitFor([&] { return opensOf("run/status") > opens; }));
        }
    }
    int opensOf(const std::string &name)
    {
        int n = 0;
        for (const auto &r : sim_->requests())
            if (r.code == P8_CMD_FILE_OP && orvsim::le::get32(r.payload, 0) == P8_OP_OPEN_READ &&
                std::string(reinterpret_cast<const char *>(&r.payload[4])).substr(0, 21) == name)
                ++n;
        return n;
    }
    // Returns once the worker has done everything asked of it so far and its signals
    // have arrived: it answers requests in order, so the answer to one more shows it.
    void settle()
    {
        QSignalSpy spy(p10_.get(), &P10Protocol::stabLogEntry);
        ASSERT_TRUE(p10_->stabLogRead(0, 0xFFFFFF));
        ASSERT_TRUE(spy.wait(5000));
        order_.pop_back();
        entries_.pop_back();
    }

    std::unique_ptr<orvsim::Simulator> sim_;
    std::unique_ptr<PXXDevice> dev_;
    std::shared_ptr<P10Protocol> p10_;
    std::vector<std::string> order_;
    std::vector<P10_status> statuses_;
    std::vector<std::shared_ptr<Spectrum>> spectra_;
    std::vector<P10_stab_log_entry> added_, entries_;
    bool on_gui_ = true;
};

TEST_F(P10Test, RecordsRoundTripThroughTheirDeviceFiles)
{
    P10_params params;
    for (size_t i = 0; i < sizeof params; ++i) reinterpret_cast<uint8_t *>(&params)[i] = uint8_t(i * 3 + 1);
    ASSERT_TRUE(p10_->setParams(params));
    P10_params back;
    std::memset(&back, 0, sizeof back);
    ASSERT_TRUE(p10_->getParams(back));
    EXPECT_EQ(std::memcmp(&params, &back, sizeof params), 0);
    edit([&](orvsim::Instrument &in) {
        const Bytes &f = orvsim::deviceFiles(in).files["etc/params"];
        ASSERT_EQ(f.size(), 192u);
        EXPECT_EQ(orvsim::le::get16(f, 6), params.def_hv);          // offsets as the instrument has them
        EXPECT_EQ(orvsim::le::getF32(f, 184), params.therm_a);
        EXPECT_EQ(orvsim::le::get16(f, 180), params.xtal_type);
    });

    P10_mca_params mca{};
    mca.HV = 812;
    mca.Gain = 8192;
    mca.Offset = -64;
    mca.hv_exp = 7400;
    ASSERT_TRUE(p10_->setMCAParams(mca));
    P10_mca_params mback{};
    ASSERT_TRUE(p10_->getMCAParams(mback));
    EXPECT_EQ(std::memcmp(&mca, &mback, sizeof mca), 0);

    for (P10Protocol::StabState s : {P10Protocol::StabOff, P10Protocol::StabSuppressed, P10Protocol::StabOnStabilised}) {
        ASSERT_TRUE(p10_->setStab(s));
        P10Protocol::StabState got = P10Protocol::StabOn;
        ASSERT_TRUE(p10_->getStab(got));
        EXPECT_EQ(got, s);
    }

    // A file shorter than its record is a failed read that leaves the record alone.
    edit([](orvsim::Instrument &in) { orvsim::deviceFiles(in).files["etc/params"].resize(100); });
    P10_params untouched = params;
    EXPECT_FALSE(p10_->getParams(untouched));
    EXPECT_EQ(std::memcmp(&untouched, &params, sizeof params), 0);
}

TEST_F(P10Test, AStatusEventStartsOnePassThatReadsStatusSpectraAndTheNewLogEntry)
{
    edit([](orvsim::Instrument &in) {
        orvsim::p10SetCounters(in, 4, 2, 3);
        orvsim::P10Log &log = orvsim::p10Log(in);
        log.count = 10;
        log.ring[2] = orvsim::p10LogEntry(77, 21.5f, 0);  // (3 - 1) mod 11
    });
    QSignalSpy status(p10_.get(), &P10Protocol::statusChanged);
    announce();
    ASSERT_TRUE(status.count() > 0 || status.wait(5000));
    EXPECT_EQ(order_, (std::vector<std::string>{"lin", "raw", "stab", "added", "status"}));
    EXPECT_TRUE(on_gui_);

    ASSERT_EQ(statuses_.size(), 1u);
    EXPECT_EQ(statuses_[0].status_cnt, 4u);
    EXPECT_EQ(statuses_[0].stab_log_cnt, 3u);

    ASSERT_EQ(spectra_.size(), 3u);
    const std::vector<int> sizes = {512, 1024, 512};
    const std::vector<const char *> kinds = {"Second", "Second", "Stabilization"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(int(spectra_[i]->size()), sizes[i]) << i;
        EXPECT_EQ(spectra_[i]->property("type").toString(), kinds[i]) << i;
        ASSERT_NE(dynamic_cast<P10Spectrum *>(spectra_[i].get()), nullptr);
    }
    EXPECT_EQ(spectra_[0]->data()[511], 511);
    EXPECT_EQ(spectra_[1]->data()[0], 1024);
    EXPECT_EQ(spectra_[0]->liveTime(), 990000u);
    EXPECT_EQ(spectra_[0]->clockTime(), 1000000u);
    EXPECT_EQ(spectra_[0]->totalCount(), 1000u);
    EXPECT_EQ(spectra_[0]->sequenceNumber(), 7u);
    EXPECT_FLOAT_EQ(spectra_[0]->fwhmCs137(), 650.0f);
    EXPECT_EQ(spectra_[2]->property("pileup").toUInt(), 9u);

    ASSERT_EQ(added_.size(), 1u);
    EXPECT_EQ(added_[0].id, 77u);
    EXPECT_FLOAT_EQ(added_[0].temperature, 21.5f);
    edit([](orvsim::Instrument &in) {
        auto reads = orvsim::p10Log(in).reads;
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0], std::make_pair(0u, 2u));
    });

    // The worker lives on the device's idle thread.
    auto *worker = dev_->deviceThread()->findChild<device_detail::P10AsyncHandler *>();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->thread(), dev_->deviceThread());

    // Nothing grew: the next pass reads the status and announces nothing.
    order_.clear();
    announce();
    settle();
    EXPECT_TRUE(order_.empty());
}

TEST_F(P10Test, CountersComparedWithTheStatusLastPublished)
{
    // The spectrum counter grew, the status counter did not: spectra at every pass.
    edit([](orvsim::Instrument &in) { orvsim::p10SetCounters(in, 0, 1, 0); });
    QSignalSpy stab(p10_.get(), &P10Protocol::spectrumStab);
    announce();
    ASSERT_TRUE(stab.count() >= 1 || stab.wait(5000));
    announce();
    ASSERT_TRUE(stab.count() >= 2 || stab.wait(5000));
    settle();
    EXPECT_TRUE(statuses_.empty());
    EXPECT_EQ(spectra_.size(), 6u);

    // Once published, the same counters announce nothing more.
    edit([](orvsim::Instrument &in) { orvsim::p10SetCounters(in, 1, 1, 0); });
    QSignalSpy status(p10_.get(), &P10Protocol::statusChanged);
    announce();
    ASSERT_TRUE(status.count() > 0 || status.wait(5000));
    EXPECT_EQ(spectra_.size(), 9u);
    announce();
    settle();
    EXPECT_EQ(spectra_.size(), 9u);
    EXPECT_EQ(statuses_.size(), 1u);
}

TEST_F(P10Test, ASpectrumThatCannotBeReadIsSkippedAndTheOthersStillCome)
{
    edit([](orvsim::Instrument &in) {
        orvsim::p10SetCounters(in, 1, 1, 0);
        auto &files = orvsim::deviceFiles(in).files;
        files.erase("run/spec/sec1024");
        // 16-bit counts stay unsigned, and a head claiming more channels than the
        // file holds gives only those held.
        files["run/spec/sec512"] = orvsim::p10SpectrumFile(1, 0, 1, 1, 1, 2, 0, {65535, 40000, 3});
        orvsim::le::put16(files["run/spec/sec512"], 24, 900);
    });
    QSignalSpy status(p10_.get(), &P10Protocol::statusChanged);
    announce();
    ASSERT_TRUE(status.count() > 0 || status.wait(5000));
    EXPECT_EQ(order_, (std::vector<std::string>{"lin", "stab", "status"}));
    ASSERT_EQ(spectra_[0]->size(), 3u);
    EXPECT_EQ(spectra_[0]->data()[0], 65535);
    EXPECT_EQ(spectra_[0]->data()[1], 40000);
}

TEST_F(P10Test, ALogOfTheLargestSizeNeverDividesByZero)
{
    edit([](orvsim::Instrument &in) {
        orvsim::p10SetCounters(in, 1, 0, 5);
        orvsim::P10Log &log = orvsim::p10Log(in);
        log.count = 0xFFFFFFFFu;  // a ring of 2^32 slots
        log.ring[4] = orvsim::p10LogEntry(5, 20.0f, 0);
    });
    QSignalSpy added(p10_.get(), &P10Protocol::stabEntryAdded);
    announce();
    ASSERT_TRUE(added.count() > 0 || added.wait(5000));
    EXPECT_EQ(added_[0].id, 5u);

    // A log information that cannot be read counts as an empty log: slot 0.
    edit([](orvsim::Instrument &in) {
        orvsim::p10SetCounters(in, 2, 0, 9);
        orvsim::deviceFiles(in).readers.erase("log/stab/info");
        orvsim::p10Log(in).ring[0] = orvsim::p10LogEntry(9, 20.0f, 0);
    });
    announce();
    ASSERT_TRUE(added.count() > 1 || added.wait(5000));
    EXPECT_EQ(added_[1].id, 9u);
}

TEST_F(P10Test, TheEventStateDecides)
{
    // A state other than 0 and 88 is ignored.
    announce(5);
    announce();  // a pass follows, so the first event has been handled
    settle();
    EXPECT_EQ(opensOf("run/status"), 2);  // bind, then one pass

    // State 0: the instrument is going away and the connection is closed.
    QSignalSpy gone(dev_.get(), &PXXDevice::disconnected);
    announce(P8_STATE_GONE);
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_FALSE(p10_->isBound());
}

TEST_F(P10Test, AskedLogReadsAnswerUnlessTheLogIsBusy)
{
    edit([](orvsim::Instrument &in) {
        orvsim::P10Log &log = orvsim::p10Log(in);
        log.busy = 1;
        log.ring[3] = orvsim::p10LogEntry(33, 19.0f, -2);
    });
    const int chunks = sim_->requestCount(P8_CMD_READ_CHUNK);
    EXPECT_TRUE(p10_->stabLogRead(0, 3));  // busy: no answer
    ASSERT_TRUE(waitFor([&] { return sim_->requestCount(P8_CMD_READ_CHUNK) > chunks; }));  // the info was read
    edit([](orvsim::Instrument &in) { orvsim::p10Log(in).busy = 0; });
    QSignalSpy entry(p10_.get(), &P10Protocol::stabLogEntry);
    EXPECT_TRUE(p10_->stabLogRead(0, 3));
    ASSERT_TRUE(entry.wait(5000));
    ASSERT_EQ(entries_.size(), 1u);
    EXPECT_EQ(entries_[0].id, 33u);
    EXPECT_EQ(entries_[0].result, -2);

    // A read that fails after its first chunk still answers: all zero but the id.
    edit([](orvsim::Instrument &in) {
        auto &fs = orvsim::deviceFiles(in);
        fs.read_chunk = 1024;
        fs.fail_chunk_at = 1;
    });
    EXPECT_TRUE(p10_->stabLogRead(0, 3));
    ASSERT_TRUE(entry.wait(5000));
    ASSERT_EQ(entries_.size(), 2u);
    EXPECT_EQ(entries_[1].id, 33u);
    EXPECT_EQ(entries_[1].result, 0);
    EXPECT_EQ(entries_[1].temperature, 0.0f);

    // The synchronous form, and the log information.
    P10_stab_log_entry e;
    EXPECT_TRUE(p10_->stabLogRead(0, 3, e));
    EXPECT_EQ(e.id, 33u);
    EXPECT_FALSE(p10_->stabLogRead(0, 4, e));
    edit([](orvsim::Instrument &in) {
        orvsim::P10Log &log = orvsim::p10Log(in);
        log.count = 12;
        log.head = 3;
        log.oldest = 21;
        log.busy = 1;
    });
    unsigned busy = 9, count = 9, head = 9, oldest = 9;
    ASSERT_TRUE(p10_->stabLogInfo(busy, count, head, oldest));
    EXPECT_EQ(busy, 1u);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(head, 3u);
    EXPECT_EQ(oldest, 21u);
    ASSERT_TRUE(p10_->stabLogClear());
    edit([](orvsim::Instrument &in) { EXPECT_EQ(orvsim::p10Log(in).clears, 1); });
}

// Counts the status announcements the device has handed to its protocols; registered
// after the generation's own, so a count seen here has been seen there too.
class AnnouncementCount : public Protocol {
public:
    int type() const override { return 9; }
    bool receiveData(QVariant &data) override
    {
        if (data.canConvert<P8_status_info>() && data.value<P8_status_info>().state == P8_STATE_NEW_STATUS)
            ++seen;
        return false;
    }
    std::atomic<int> seen{0};
};

// The announcements that come during a pass (a line slower than the seconds) ask
// for one more pass, not one each.
TEST_F(P10Test, AnnouncementsDuringAPassAskForOneMorePassOnly)
{
    auto count = std::make_shared<AnnouncementCount>();
    ASSERT_TRUE(dev_->registerProtocol(count));
    auto *worker = dev_->deviceThread()->findChild<device_detail::P10AsyncHandler *>();
    ASSERT_NE(worker, nullptr);
    edit([](orvsim::Instrument &in) { orvsim::p10SetCounters(in, 1, 0, 0); });
    // The pass is held, on the worker's thread, until the console has taken ten
    // announcements the instrument made while it ran.
    std::atomic<bool> held{false}, released{false};
    QMetaObject::Connection hold = QObject::connect(
        worker, &device_detail::P10AsyncHandler::statusChanged, worker,
        [&](P10_status) {
            if (held.exchange(true)) return;
            for (int i = 0; i < 10; ++i) sim_->pushEvent(P8_EVENT_STATUS_INFO, orvsim::statusInfo(P8_STATE_NEW_STATUS));
            for (int i = 0; i < 1000 && count->seen < 11; ++i) QThread::msleep(10);
            released = true;
        },
        Qt::DirectConnection);
    const int before = opensOf("run/status");
    announce();
    ASSERT_TRUE(waitFor([&] { return released.load(); }));
    EXPECT_EQ(count->seen.load(), 11);
    settle();
    QObject::disconnect(hold);
    EXPECT_EQ(opensOf("run/status") - before, 2) << "one pass for the ten announced during the first";
    // One announced afterwards still has its pass.
    announce();
    settle();
    EXPECT_EQ(opensOf("run/status") - before, 3);
}

TEST_F(P10Test, TheWorkerStopsCleanlyWhenTheLineDrops)
{
    QPointer<QObject> worker = dev_->deviceThread()->findChild<device_detail::P10AsyncHandler *>();
    ASSERT_FALSE(worker.isNull());
    edit([](orvsim::Instrument &in) { orvsim::p10SetCounters(in, 1, 1, 0); });
    for (int i = 0; i < 5; ++i) sim_->pushEvent(P8_EVENT_STATUS_INFO, orvsim::statusInfo(P8_STATE_NEW_STATUS));
    ASSERT_TRUE(waitFor([&] { return !spectra_.empty(); }));
    QSignalSpy gone(dev_.get(), &PXXDevice::disconnected);
    sim_->dropLine();
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_TRUE(dev_->deviceThread()->isFinished());
    EXPECT_FALSE(p10_->isBound());
    EXPECT_FALSE(p10_->stabLogRead(0, 0));  // no worker any more
    dev_.reset();
    EXPECT_TRUE(worker.isNull());
    // The protocol outlives the device, as a tab holding it does.
    P10_status s;
    EXPECT_FALSE(p10_->readStatus(s));
}

TEST_F(P10Test, RequestBytes)
{
    struct Case {
        const char *what;
        std::function<bool()> call;
        const char *file;
        uint32_t op;   // the last operation of the transfer
        uint16_t timeout;
        Bytes data;    // written bytes (write transfers)
        uint32_t a, b;
    };
    P10_stab_log_entry e;
    const std::vector<Case> cases = {
        {"setStab", [&] { return p10_->setStab(P10Protocol::StabOnStabilised); }, "run/stab", 4, 200, {9, 0, 0, 0}, 0, 0},
        {"stabLogClear", [&] { return p10_->stabLogClear(); }, "log/stab/clear", 4, 1000, {1, 0, 0, 0}, 0, 0},
        {"stabLogRead", [&] {
             edit([](orvsim::Instrument &in) { orvsim::p10Log(in).ring[7] = orvsim::p10LogEntry(1, 0, 0); });
             return p10_->stabLogRead(0, 7, e);
         }, "log/stab/rec", 3, 1000, {}, 0, 7},
        {"stabLogInfo", [&] { unsigned a, b, c, d; return p10_->stabLogInfo(a, b, c, d); }, "log/stab/info", 3, 1000, {}, 0, 0},
        {"readStatus", [&] { P10_status s; return p10_->readStatus(s); }, "run/status", 3, 200, {}, 0, 0},
    };
    for (const Case &c : cases) {
        size_t from = sim_->requests().size();
        ASSERT_TRUE(c.call()) << c.what;
        std::vector<orvsim::Request> rq = sim_->requests();
        rq.erase(rq.begin(), rq.begin() + long(from));
        ASSERT_FALSE(rq.empty()) << c.what;
        for (const auto &r : rq) EXPECT_EQ(r.param, c.timeout) << c.what << " " << r.code;
        const orvsim::Request *op = nullptr;
        for (const auto &r : rq)
            if (r.code == P8_CMD_FILE_OP && orvsim::le::get32(r.payload, 0) == c.op) op = &r;
        ASSERT_NE(op, nullptr) << c.what;
        ASSERT_EQ(op->payload.size(), 44u);
        Bytes name(op->payload.begin() + 4, op->payload.begin() + 25);
        Bytes want(21, 0);
        std::memcpy(want.data(), c.file, std::strlen(c.file));
        EXPECT_EQ(name, want) << c.what;
        EXPECT_EQ(orvsim::le::get32(op->payload, 28), c.a) << c.what;
        EXPECT_EQ(orvsim::le::get32(op->payload, 32), c.b) << c.what;
        if (c.op == 4) {
            ASSERT_EQ(rq.size(), 3u) << c.what;
            Bytes chunk = rq[1].payload;
            EXPECT_EQ(rq[1].code, P8_CMD_WRITE_CHUNK);
            Bytes head = {0, 0, 0, 0, uint8_t(c.data.size()), 0, 0, 0};
            head.insert(head.end(), c.data.begin(), c.data.end());
            EXPECT_EQ(chunk, head) << c.what;
        } else {
            ASSERT_EQ(rq.back().code, P8_CMD_READ_CHUNK) << c.what;
            EXPECT_EQ(orvsim::le::get32(rq.back().payload, 0), 0u);
        }
    }
}

TEST(P10Computations, EnergyCalibration)
{
    struct Case {
        float wantA, wantB, foundA, foundB, exponent;
        uint16_t hv;
        int16_t offset, gain;
        bool ok;
        uint16_t hv_out;
        int16_t offset_out, gain_out;
        int changed;
        bool held = false; // a value lay outside its field
    };
    const Case cases[] = {
        // Gain within 5 %: the gain moves, the high voltage stays.
        {662, 32, 650, 32, 7.4f, 800, 0, 8192, true, 800, int16_t(std::trunc(64 * (32 - 32 * (630.0f / 618.0f)))),
         int16_t(std::trunc(1.0f * (630.0f / 618.0f) * 8192.0f)), 0},
        // Exactly 5 % off moves the high voltage and resets the gain.
        {110, 5, 100, 0, 2.0f, 1000, 0, 8192, true, 1024, 320, 8192, 1},
        // Peaks found at one position, or no usable exponent: nothing changes.
        {100, 50, 70, 70, 7.4f, 800, 10, 8192, false, 800, 10, 8192, 0},
        {200, 50, 100, 50, 0.0f, 800, 10, 8192, false, 800, 10, 8192, 0},
        // A huge shift is held to the 16-bit range instead of wrapping.
        {30000, 1000, 1, 0, 1.0f, 800, 32000, 8192, true, 65535, 32767, 8192, 1, true},
    };
    for (const Case &c : cases) {
        P10Protocol p;
        unsigned short hv = c.hv;
        short offset = c.offset, gain = c.gain;
        int changed = 0;
        bool held = !c.held;
        EXPECT_EQ(p.energyCalib(c.wantA, c.wantB, c.foundA, c.foundB, c.exponent, hv, offset, gain, changed, &held),
                  c.ok)
            << c.wantA;
        if (c.ok) EXPECT_EQ(held, c.held) << c.wantA;
        EXPECT_EQ(hv, c.hv_out) << c.wantA;
        EXPECT_EQ(offset, c.offset_out) << c.wantA;
        EXPECT_EQ(gain, c.gain_out) << c.wantA;
        EXPECT_EQ(changed, c.changed) << c.wantA;
    }
}

TEST(P10Computations, LogEntryValidityFilePathsAndSpectrumAddition)
{
    P10_stab_log_entry e;
    std::memset(&e, 0, sizeof e);
    EXPECT_FALSE(P10Protocol::isLogEntryValid(e));  // all zero
    e.id = 1;  // its only byte sums to the id itself
    EXPECT_FALSE(P10Protocol::isLogEntryValid(e));
    e.counts[5] = 2;
    EXPECT_TRUE(P10Protocol::isLogEntryValid(e));
    // Bytes add as signed values: the id word's own bytes count too.
    std::memset(&e, 0, sizeof e);
    e.counts[0] = 0xFF;  // -1
    e.counts[1] = 3;
    e.id = 2;            // sum: 2 (the id byte) - 1 + 3 = 4
    EXPECT_TRUE(P10Protocol::isLogEntryValid(e));
    e.id = 4;            // sum: 4 - 1 + 3 = 6
    e.counts[1] = 1;     // sum: 4 - 1 + 1 = 4 = id
    EXPECT_FALSE(P10Protocol::isLogEntryValid(e));

    EXPECT_EQ(P10Protocol::getFilePath(P10Protocol::SpecSecLin), "run/spec/sec512");
    EXPECT_EQ(P10Protocol::getFilePath(P10Protocol::DeviceFilePaths(6)), "run/spec/sec1024");
    EXPECT_EQ(P10Protocol::getFilePath(P10Protocol::StatusFile), "run/status");
    EXPECT_TRUE(P10Protocol::getFilePath(P10Protocol::DeviceFilePaths(16)).isEmpty());

    P10Spectrum a(QVector<int>{1, 2}, 10, 20, 3, 1, 0.5f, 4, "Second");
    P10Spectrum b(QVector<int>{5, 5}, 1, 2, 10, 1, 0.5f, 6, "Stabilization");
    a += b;
    EXPECT_EQ(a.pileup(), 10u);
    EXPECT_EQ(a.kind(), "Stabilization");
    EXPECT_EQ(a.data(), (QVector<int>{6, 7}));
    Spectrum plain(QVector<int>{1, 1}, 1, 1, 1, 1, 0.0f);
    a += plain;  // no pile-up on a plain spectrum
    EXPECT_EQ(a.pileup(), 10u);
    P10Spectrum copy(a);
    EXPECT_EQ(copy.pileup(), 10u);
    EXPECT_EQ(copy.kind(), "Stabilization");

    EXPECT_EQ(P10_stab_log_slot(3, 10), 2u);
    EXPECT_EQ(P10_stab_log_slot(5, 0xFFFFFFFFu), 4u);
    EXPECT_EQ(P10_stab_log_slot(7, 0), 0u);
}

TEST(P10Computations, WithoutAThreadThereIsNoWorker)
{
    P10Protocol p;
    EXPECT_FALSE(p.stabLogRead(0, 0));
    p.bind(12345, nullptr);  // a connection id nothing answers
    EXPECT_TRUE(p.isBound());
    EXPECT_FALSE(p.stabLogRead(0, 0));
    QVariant other = QVariant::fromValue(42);
    EXPECT_FALSE(p.receiveData(other));
}

} // namespace
