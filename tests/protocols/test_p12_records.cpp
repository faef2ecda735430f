// P12 records through P12Protocol: read-modify-write of the parameter, method and
// virtual-component records, and the instrument's events reaching their signals.
#include "protocols/p12_protocol.h"
#include "tests/protocols/hh_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace hhtest;

namespace {

// Adds no members to the device fixture. Each test builds what it needs itself, mostly its own
// Instrument on the stack, so no record, fault or spy count carries over from one test to the
// next.
class P12Records : public devicetest::DeviceTest {};

TEST_F(P12Records, ParametersRoundTripKeepEveryByte)
{
    // The instrument bundles the simulator (sim), the protocol under test and the device. ready()
    // is asserted first because a request made without a working connection would fail for reasons
    // that have nothing to do with the records.
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    const Bytes original = pattern(1398, 11);
    // Simulator records are keyed by the request that reads them. getParams is served from 8201,
    // while setParams writes with 8202, so the two directions are checked under different numbers.
    hz8.edit([&](orvsim::HandheldState &h) { h.records[8201] = original; });

    P12_params p;
    ASSERT_TRUE(hz8.protocol->getParams(p));
    EXPECT_EQ(bytesOf(p), original);
    // Unchanged, it goes back exactly as read, reserved bytes and all.
    ASSERT_TRUE(hz8.protocol->setParams(p));
    EXPECT_EQ(hz8.last(8202).payload, original);
    EXPECT_EQ(hz8.last(8202).param, 8000);

    // One field changed: only its bytes differ.
    p.gamma_hv = 850.0f;
    ASSERT_TRUE(hz8.protocol->setParams(p));
    Bytes sent = hz8.last(8202).payload;
    Bytes want = original;
    // gamma_hv takes bytes 296 to 299. Copying the float's own bytes into the expected record
    // keeps the other 1394 bytes at their original pattern, so a write that clears or moves a
    // neighbouring field fails the comparison.
    std::memcpy(want.data() + 296, &p.gamma_hv, 4);
    EXPECT_EQ(sent, want);

    // Fields at their places.
    Bytes known(1398, 0);
    // 258 is 256 + 2. P12_detector has to give 2 without the option's 256, and
    // P12_has_identification has to see that 256, so the two readers share one number without
    // disturbing each other.
    orvsim::putU32(known, 14, 258);   // BGO S 2x2 with the identification option
    orvsim::putU32(known, 6, 5);      // branded
    // The last field: 1394 + 4 = 1398, the size of the record. A layout that gained or lost a byte
    // anywhere before it would read something other than 3 here.
    orvsim::putU32(known, 1394, 3);
    hz8.edit([&](orvsim::HandheldState &h) { h.records[8201] = known; });
    ASSERT_TRUE(hz8.protocol->getParams(p));
    EXPECT_EQ(P12_detector(p), 2);
    EXPECT_TRUE(P12_has_identification(p));
    // The unary plus yields a plain value. The fields sit at unaligned offsets such as 6 and 14,
    // and EXPECT_EQ would otherwise bind a reference to the field itself.
    EXPECT_EQ(+p.branding, 5u);
    EXPECT_EQ(+p.active_meas_method, 3u);
}

TEST_F(P12Records, APartialReadLeavesTheRecordAsItWas)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    hz8.edit([&](orvsim::HandheldState &h) { h.records[8201] = pattern(1398, 12); });
    for (orvsim::FaultKind k : {orvsim::FaultKind::Short, orvsim::FaultKind::Oversize, orvsim::FaultKind::Status}) {
        hz8.sim.addFault({k, 1, 8201, k == orvsim::FaultKind::Short ? 1000 : 1});
        P12_params p;
        // The fill differs from zero, so a read that clears the record before failing is caught as
        // well as one that copies part of the reply into it.
        std::memset(&p, 0x5A, sizeof p);
        EXPECT_FALSE(hz8.protocol->getParams(p));
        // Nothing of the reply was taken, so no partial record can be written back.
        EXPECT_EQ(bytesOf(p), Bytes(1398, 0x5A));
    }
    EXPECT_EQ(hz8.sim.requestCount(8202), 0);
}

TEST_F(P12Records, MethodsRoundTripAndPartialMethodsAreRefused)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    Bytes method = pattern(1012, 21);
    // Seven letters and nine written zeros make 16 bytes, the full width of the name field. The
    // literal's own terminator is a seventeenth byte and is not copied.
    std::memcpy(method.data(), "Uranium\0\0\0\0\0\0\0\0\0", 16);
    // The rows carry the same name, so the instrument keeps the method under it.
    std::memcpy(method.data() + 16, "Uranium\0\0\0\0\0\0\0\0\0", 16);
    P12_calibration_method_name names;
    // Clears the names that are not set below, so that the record sent to the simulator holds no
    // stray stack bytes.
    std::memset(&names, 0, sizeof names);
    names.count = 25;  // more than the record holds
    std::memcpy(names.names[0], "Uranium", 7);
    // Sixteen letters fill the field and leave no room for a terminator. readText must therefore
    // stop at the width it is given, as the check on names[1] shows.
    std::memcpy(names.names[1], "ABCDEFGHIJKLMNOP", 16);
    hz8.edit([&](orvsim::HandheldState &h) {
        h.methods["Uranium"] = method;
        h.records[8345] = bytesOf(names);
    });

    P12_calibration_method_name n;
    // Starts at a value that is not expected back, so the 0 checked below must have been written
    // by the call. The same is done before getCalibMethods.
    int status = -1;
    ASSERT_TRUE(hz8.protocol->getCalibrationMethodNames(n, status));
    EXPECT_EQ(status, 0);
    // The count is held to the 20 names the record has room for, although the instrument claims
    // 25. A loop over names that trusted the raw count would run past the array.
    EXPECT_EQ(P12_method_name_count(n), 20);
    EXPECT_EQ(hh::readText(n.names[1], 16), "ABCDEFGHIJKLMNOP");

    P12_calibration_methods m;
    status = -1;
    ASSERT_TRUE(hz8.protocol->getCalibMethods("Uranium", m, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytesOf(m), method);
    ASSERT_TRUE(hz8.protocol->saveCalibMethods(m, status));
    EXPECT_EQ(hz8.last(8349).payload, method);
    // The simulator files the saved method under the name inside the record. Finding it unchanged
    // at "Uranium" shows that the bytes arrived as well as having been sent.
    EXPECT_EQ(hz8.state().methods["Uranium"], method);

    // A method the instrument does not hold: false with its status.
    status = 0;
    EXPECT_FALSE(hz8.protocol->getCalibMethods("Thorium", m, status));
    EXPECT_EQ(status, 1);
    // A short method reply is refused and leaves the record alone.
    hz8.sim.addFault({orvsim::FaultKind::Short, 1, 8346, 1000});
    std::memset(&m, 0x5A, sizeof m);
    EXPECT_FALSE(hz8.protocol->getCalibMethods("Uranium", m, status));
    EXPECT_EQ(bytesOf(m), Bytes(1012, 0x5A));

    // Virtual components: read by index, written back unchanged.
    const Bytes vc = pattern(776, 23);
    // Indexed records are keyed by request and index together, here 8560 and 2. A read that sent
    // another index would not get this pattern back.
    hz8.edit([&](orvsim::HandheldState &h) { h.indexed[{8560, 2}] = vc; });
    P12_virtual_components v;
    ASSERT_TRUE(hz8.protocol->getVirtualComponents(2, &v));
    EXPECT_EQ(bytesOf(v), vc);
    ASSERT_TRUE(hz8.protocol->setVirtualComponents(&v));
    EXPECT_EQ(hz8.last(8561).payload, vc);
    // A null pointer is turned down with false, so callers may pass on a missing record without
    // checking it first.
    EXPECT_FALSE(hz8.protocol->setVirtualComponents(nullptr));

    // The calibration spectrum download fills the record.
    const Bytes spectrum = pattern(4270, 24);
    // The key is made of the request's argument bytes: 1 in two bytes, 16 zeros, then 3 in four
    // bytes, all low byte first. The arguments 3, 1, 0 below must produce exactly these 22 bytes
    // for the simulator to find the spectrum.
    hz8.edit([&](orvsim::HandheldState &h) { h.calib_spectra[cat({hex("0100"), zeros(16), hex("0300 0000")})] = spectrum; });
    P12_calib_spectrum cs;
    ASSERT_TRUE(hz8.protocol->downloadCalibSpect(3, 1, 0, cs, status));
    EXPECT_EQ(bytesOf(cs), spectrum);
}

// ---- Events ---------------------------------------------------------------------------

// A spectrum event payload of the P12 layout.
Bytes spectrumEvent(int kind, uint32_t n, uint32_t fill = 0)
{
    Bytes p(2 + 4220, 0);
    orvsim::putU16(p, 0, uint16_t(kind));
    uint8_t *b = p.data() + 2;
    // Offsets passed to these helpers are relative to the record, and the 2 bytes of the kind are
    // added inside. Direct putU16 calls have to add them by hand.
    auto put32 = [&](size_t at, uint32_t v) { orvsim::putU32(p, 2 + at, v); };
    auto putF = [&](size_t at, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put32(at, v);
    };
    put32(0, n);
    // A width in hundredths: 1234 comes out of fwhmCs137() as 12.34.
    orvsim::putU16(p, 2 + 4, 1234);
    orvsim::putU16(p, 2 + 6, 17);
    putF(12, 3.0f);   // dose-rate sum
    put32(18, 44);    // GM
    put32(22, 55);    // neutrons
    putF(26, 1.5f);   // dose
    put32(42, 1);
    put32(46, 2);
    put32(50, 6);
    put32(54, 60);
    put32(102, 1);
    // With the 1 in the high half the clock time is 4294967296 + 5000. The spectrum is expected to
    // report 5000, so the high half must be neither added nor read in place of the low one.
    put32(106, 5000);
    put32(110, 1);    // high half of the clock time
    put32(114, 4000);
    orvsim::putU16(p, 2 + 122, 321);
    // Channel i holds i + 1 by default, so that a shift by one channel is visible: channel 255
    // must read 256.
    for (uint32_t i = 0; i < 1024; ++i) put32(124 + 4 * i, fill ? fill : i + 1);
    (void)b;
    return p;
}

TEST_F(P12Records, SpectrumEventsBySpectrumKind)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    P12Protocol &p = *hz8.protocol;
    // A spy counts only signals emitted after it was made, so the spies have to exist before the
    // first event is pushed.
    QSignalSpy plain(&p, &P12Protocol::spectrumData), assay(&p, &P12Protocol::assaySpectrumData),
        ident(&p, &P12Protocol::identSpectrumData), cs(&p, &P12Protocol::csStabSpectrumData),
        acc(&p, &P12Protocol::accumulatedSpectrumData), bg(&p, &P12Protocol::bgCalibSpectrumData);

    std::shared_ptr<Spectrum> got;
    // The lambda keeps a shared pointer, which holds the spectrum alive after the signal returns,
    // so its fields can be examined at leisure below.
    QObject::connect(&p, &P12Protocol::spectrumData, [&](std::shared_ptr<Spectrum> s) { got = s; });
    ASSERT_TRUE(hz8.event(10002, spectrumEvent(1, 256), [&] { return plain.count() == 1; }));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type(), 1u);
    EXPECT_EQ(got->channels(), 256);
    // The payload carries 1024 channels but announces 256. The spectrum takes its length from the
    // announced count, not from the size of the payload.
    EXPECT_EQ(got->data().size(), 256);
    EXPECT_EQ(got->data()[255], 256);
    EXPECT_FLOAT_EQ(got->fwhmCs137(), 12.34f);
    EXPECT_EQ(got->sequenceNumber(), 17u);
    EXPECT_EQ(got->clockTime(), 5000u);  // the low 32 bits
    EXPECT_EQ(got->liveTime(), 4000u);
    EXPECT_EQ(got->totalCount(), 321u);
    EXPECT_FLOAT_EQ(got->dose(), 1.5f);
    EXPECT_FLOAT_EQ(got->dr_summ(), 3.0f);
    EXPECT_EQ(got->geigerTotal(), 44);
    EXPECT_EQ(got->neutronsTotal(), 55);
    EXPECT_EQ(got->csCalibStatus(), 1);
    EXPECT_EQ(got->csCalibResult(), 2);
    EXPECT_EQ(got->actSample(), 6);
    EXPECT_EQ(got->totalSample(), 60);
    EXPECT_EQ(got->finished(), 1);

    std::shared_ptr<Spectrum> accumulated;
    QObject::connect(&p, &P12Protocol::accumulatedSpectrumData, [&](std::shared_ptr<Spectrum> s) { accumulated = s; });
    // Pushed ahead of the known kinds, so it has been handled by the time their signals arrive.
    // The counts of exactly one below then show that it was not passed off as one of them.
    hz8.sim.pushEvent(10002, spectrumEvent(7, 1024));  // an unknown kind: no signal
    hz8.sim.pushEvent(10002, spectrumEvent(3, 1024));
    hz8.sim.pushEvent(10002, spectrumEvent(6, 1024));
    hz8.sim.pushEvent(10002, spectrumEvent(2, 1024));
    hz8.sim.pushEvent(10002, spectrumEvent(5, 1024));
    hz8.sim.pushEvent(10002, spectrumEvent(4, 1024));
    ASSERT_TRUE(devicetest::waitFor([&] { return acc.count() == 1; }));
    EXPECT_EQ(assay.count(), 1);
    EXPECT_EQ(ident.count(), 1);
    EXPECT_EQ(cs.count(), 1);
    EXPECT_EQ(bg.count(), 1);
    EXPECT_EQ(plain.count(), 1);
    EXPECT_EQ(accumulated->type(), 2u);
    EXPECT_EQ(accumulated->channels(), 1024);
}

TEST_F(P12Records, ShortOrOverlongSpectraAreDropped)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    QSignalSpy plain(hz8.protocol.get(), &P12Protocol::spectrumData);
    Bytes cut = spectrumEvent(1, 1024);
    // 2 + 124 + 4092 = 4218 bytes, while the announced 1024 channels need 4222.
    cut.resize(2 + 124 + 4 * 1023);                  // one channel short
    hz8.sim.pushEvent(10002, cut);
    hz8.sim.pushEvent(10002, spectrumEvent(1, 1025)); // more channels than the record holds
    hz8.sim.pushEvent(10002, Bytes(10, 0));
    Bytes fits = spectrumEvent(1, 10);
    fits.resize(2 + 124 + 40);                        // n channels and no more: taken
    hz8.sim.pushEvent(10002, fits);
    // The good spectrum is pushed last, so its arrival means the three bad ones were already
    // handled. Waiting for "at least one" rather than "exactly one" lets a wrongly accepted
    // spectrum reach the exact count below, after a short pause for late signals.
    ASSERT_TRUE(devicetest::waitFor([&] { return plain.count() >= 1; }));
    QTest::qWait(50);
    ASSERT_EQ(plain.count(), 1);
    // The channel count tells which event got through: only the fitting one announced 10.
    EXPECT_EQ(plain[0][0].value<std::shared_ptr<Spectrum>>()->channels(), 10);
}

TEST_F(P12Records, RecordAndNumberEventsReachTheirSignals)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    P12Protocol &p = *hz8.protocol;
    // Binding again hooks nothing twice.
    p.bind(hz8.dev.connId(), nullptr);

    QSignalSpy key(&p, &P12Protocol::keyboardData), total(&p, &P12Protocol::totalData),
        hz20(&p, &P12Protocol::total20HzData), pulse(&p, &P12Protocol::pulseData),
        status(&p, &P12Protocol::statusData), connman(&p, &P12Protocol::connmanData),
        light(&p, &P12Protocol::lightSensorMonoData), alarm(&p, &P12Protocol::alarmData),
        prog(&p, &P12Protocol::progressData), assay(&p, &P12Protocol::assayResultsData),
        onfly(&p, &P12Protocol::onflyAssayResultsData), identify(&p, &P12Protocol::identifyResultsData),
        csres(&p, &P12Protocol::csStabResultsData), message(&p, &P12Protocol::messageData),
        bt(&p, &P12Protocol::btManagerData);

    Bytes statusRecord(372, 0);
    // The other seven bits are set, so a stabilised test that looked at the whole byte instead of
    // bit 0 would give the wrong answer.
    statusRecord[56] = 0xFE;               // bit 0 clear: not stabilised
    orvsim::putU32(statusRecord, 274, 0xFFFFFFFF);
    // 0x67 in the low byte is 103, the key expected below. It follows four bytes that the test
    // leaves at zero.
    Bytes keyRecord = cat({zeros(4), hex("67000000")});
    Bytes totalRecord(50, 0);
    orvsim::putU32(totalRecord, 2, 100);
    orvsim::putU32(totalRecord, 14, 300);
    Bytes pulseRecord(8220, 0);
    orvsim::putU16(pulseRecord, 2, 5000);  // more samples than the record holds
    // Both events carry the same 676-byte record type but must reach different signals.
    Bytes assayRecord(676, 0), onflyRecord(676, 0);
    orvsim::putU16(assayRecord, 0, 3);
    orvsim::putU16(onflyRecord, 0, 3);
    // The second 32-bit word is the progress, 0x2A = 42. The record is 12 + 8 = 20 bytes long.
    Bytes progRecord = cat({hex("01000000 2A000000 00000000"), zeros(8)});

    hz8.sim.pushEvent(10003, keyRecord);
    hz8.sim.pushEvent(10005, totalRecord);
    hz8.sim.pushEvent(10004, hex("FFFFFFFF"));
    hz8.sim.pushEvent(10006, pulseRecord);
    hz8.sim.pushEvent(10007, statusRecord);
    hz8.sim.pushEvent(10013, hex("05000000"));
    hz8.sim.pushEvent(10010, hex("01000000"));
    hz8.sim.pushEvent(10011, hex("05000000"));
    hz8.sim.pushEvent(10012, progRecord);
    hz8.sim.pushEvent(10014, assayRecord);
    hz8.sim.pushEvent(10017, onflyRecord);
    hz8.sim.pushEvent(10009, Bytes(1383, 1));
    hz8.sim.pushEvent(10015, hex("07000000"));
    hz8.sim.pushEvent(10016, Bytes(259, 2));
    hz8.sim.pushEvent(10018, hex("09000000"));
    // The event behind this signal is pushed last, so the other fourteen have been delivered by
    // then. The pause that follows gives duplicates a chance to show up.
    ASSERT_TRUE(devicetest::waitFor([&] { return bt.count() == 1; }));
    QTest::qWait(20);

    ASSERT_EQ(key.count(), 1);
    EXPECT_EQ(+key[0][0].value<std::shared_ptr<P12_keyboard_data>>()->key, 103u);
    ASSERT_EQ(total.count(), 1);
    auto t = total[0][0].value<std::shared_ptr<P12_total_data>>();
    EXPECT_EQ(+t->counter1, 100);
    EXPECT_EQ(+t->counter3, 300);
    ASSERT_EQ(hz20.count(), 1);
    // The 32-bit value travels as a signed int, so readings of 2147483648 and above reach the
    // receivers as negative numbers.
    EXPECT_EQ(hz20[0][0].toInt(), -1);  // 4294967295
    ASSERT_EQ(pulse.count(), 1);
    // The announced 5000 is cut to 2048, the number of samples the record can hold, so readers
    // should loop over this count and not the raw field.
    EXPECT_EQ(P12_pulse_count(*pulse[0][0].value<std::shared_ptr<P12_pulse_data>>()), 2048);
    ASSERT_EQ(status.count(), 1);
    auto s = status[0][0].value<std::shared_ptr<P12_status>>();
    EXPECT_FALSE(P12_is_stabilised(*s));
    EXPECT_TRUE(P12_bg_stab_on(*s));
    EXPECT_EQ(connman.count(), 1);
    EXPECT_EQ(connman[0][0].toInt(), 5);
    EXPECT_EQ(light[0][0].toInt(), 1);
    EXPECT_EQ(alarm[0][0].toInt(), 5);
    ASSERT_EQ(prog.count(), 1);
    EXPECT_EQ(+prog[0][0].value<std::shared_ptr<P12_progress_indication>>()->progress, 42u);
    ASSERT_EQ(assay.count(), 1);
    EXPECT_EQ(+assay[0][0].value<std::shared_ptr<P12_assay_results>>()->count, 3);
    ASSERT_EQ(onfly.count(), 1);
    EXPECT_EQ(+onfly[0][0].value<std::shared_ptr<P12_assay_results>>()->count, 3);  // as the instrument sent it
    EXPECT_EQ(identify.count(), 1);
    EXPECT_EQ(csres[0][0].toInt(), 7);
    EXPECT_EQ(message.count(), 1);
    EXPECT_EQ(bt[0][0].toInt(), 9);
}

TEST_F(P12Records, ShortEventPayloadsAreDropped)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    P12Protocol &p = *hz8.protocol;
    QSignalSpy status(&p, &P12Protocol::statusData), key(&p, &P12Protocol::keyboardData),
        alarm(&p, &P12Protocol::alarmData), assay(&p, &P12Protocol::assayResultsData),
        onfly(&p, &P12Protocol::onflyAssayResultsData), marker(&p, &P12Protocol::btManagerData);
    // The first four payloads are each one byte below what their events need: 372, 8, 4 and 676
    // bytes. The fifth is empty.
    hz8.sim.pushEvent(10007, Bytes(371, 0));
    hz8.sim.pushEvent(10003, Bytes(7, 0));
    hz8.sim.pushEvent(10011, Bytes(3, 0));
    hz8.sim.pushEvent(10014, Bytes(675, 0));
    hz8.sim.pushEvent(10017, Bytes(0, 0));
    hz8.sim.pushEvent(10018, hex("01000000"));  // events keep their order: this one comes last
    // Zero counts prove something only once the short events have been handled, which the marker's
    // arrival guarantees.
    ASSERT_TRUE(devicetest::waitFor([&] { return marker.count() == 1; }));
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(key.count(), 0);
    EXPECT_EQ(alarm.count(), 0);
    EXPECT_EQ(assay.count(), 0);
    EXPECT_EQ(onfly.count(), 0);
    // A longer payload gives the record's first bytes.
    hz8.sim.pushEvent(10007, Bytes(400, 1));
    ASSERT_TRUE(devicetest::waitFor([&] { return status.count() == 1; }));
}

TEST_F(P12Records, NumberListsOfAnyCaseAndNonNumbers)
{
    // No instrument is needed here: receiveData is handed its lists directly, and its result says
    // whether it recognised the data.
    P12Protocol p;
    QSignalSpy alarm(&p, &P12Protocol::alarmData), hz20(&p, &P12Protocol::total20HzData);
    QVariant v(QStringList{"ALARMS", "5"});
    EXPECT_TRUE(p.receiveData(v));
    // A known name with text that is no number still counts as recognised and emits 0, so
    // receivers cannot tell it from a real 0.
    QVariant w(QStringList{"alarms", "five"});
    EXPECT_TRUE(p.receiveData(w));
    QVariant x(QStringList{"other", "1"});
    EXPECT_FALSE(p.receiveData(x));
    // A bare string is refused even though its text is a known name. The data must be a list of
    // name and value.
    QVariant y(QString("alarms"));
    EXPECT_FALSE(p.receiveData(y));
    ASSERT_EQ(alarm.count(), 2);
    EXPECT_EQ(alarm[0][0].toInt(), 5);
    EXPECT_EQ(alarm[1][0].toInt(), 0);
    EXPECT_EQ(hz20.count(), 0);
}

} // namespace
