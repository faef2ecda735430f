#include "tests/sim/sim_p12_records.h"

#include "tests/sim/sim_files.h"
#include "tests/sim/sim_handheld.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace orvsim {

using namespace p12;
using le::putF32;

void putText(Bytes &b, size_t at, size_t width, const std::string &text)
{
    if (b.size() < at + width) b.resize(at + width, 0);
    std::fill(b.begin() + long(at), b.begin() + long(at + width), 0);
    std::memcpy(b.data() + at, text.data(), std::min(width, text.size()));
}

std::string getText(const Bytes &b, size_t at, size_t width)
{
    std::string s;
    for (size_t i = at; i < at + width && i < b.size() && b[i]; ++i) s.push_back(char(b[i]));
    return s;
}

Bytes p12Params(uint32_t seed)
{
    std::mt19937 g(seed);
    Bytes b(kParamsSize);
    for (auto &c : b) c = uint8_t(g() | 1);  // never zero
    auto u16 = [&b](size_t at, uint16_t v) { putU16(b, at, v); };
    auto u32 = [&b](size_t at, uint32_t v) { putU32(b, at, v); };
    u16(kIdentTime, 60);
    u16(kDoseUnits, 1);
    u32(kBranding, 0);
    u32(kModel, 0x100);
    u32(kTimezone, 13);
    u32(kUseNuclib, 0);
    u32(kCoreMode, 0);
    u32(kCloudMode, 1);
    putText(b, kCloudAddress, 64, "cloud.example.net");
    u32(kCoreModeAutoInc, 1);
    u32(kCloudUpdateTime, 300000);
    u32(kCloudAutodelete, 0);
    u16(kContrast, 2);
    u16(kUsbMode, 1);
    u16(kInternalGps, 1);
    u32(kLightThr1, 100);
    u32(kLightThr2, 2000);
    u32(kOnflyBuffLen, 120);
    u32(kOnflyInterval, 30);
    u32(kOnflyMode, 1);
    u32(kExternalGps, 0);
    putText(b, kBtGpsAddr, 32, "00:11:22:33:44:55");
    u32(kCloudScalePort, 8080);
    putText(b, kCloudScaleIp, 32, "10.1.2.3");
    u32(kBgConst, 10);
    u16(kBgAcquire, 30);
    u16(kBgFloating, 1);
    putF32(b, kGammaHv, 750.5f);
    putF32(b, kGammaGain, 1.0625f);
    putF32(b, kFwhm, 7.2f);
    u32(kGammaLld, 5000);
    putF32(b, kBackupHv, 700.0f);
    putF32(b, kBackupGain, 1.0f);
    u32(kLldShort, 300);
    u32(kGammaControl, 3);
    u32(kShortDelay, 10);
    u32(kShortScale, 20);
    u32(kGpsTimeSynchro, 1);
    u32(kShowSurveyGps, 0);
    u16(kGammaAlarm, 1);
    u32(kGammaThreshold, 4);
    u32(kGammaCount, 2);
    u16(kDoseAlarm, 0);
    putF32(b, kDoseThreshold, 5000.0f);
    u32(kDoseAlarmUnit, 4);
    u16(kDoseRateAlarm, 1);
    putF32(b, kDoseRateThreshold, 2.5f);
    u32(kDoseRateCount, 3);
    u32(kDoseRateUnit, 4);
    u16(kAudioVolume, 50);
    u16(kAudioMode, 1);
    u16(kSweepThreshold, 5);
    u32(kGpsNoFixSnd, 0);
    putText(b, kDbName, 24, "responders");
    putText(b, kDbUser, 16, "field");
    putText(b, kDbPassword, 16, "s3cret-pass");
    u32(kCalibCheck, 1);
    u32(kCalibPeriod, 30 * 86400);
    putF32(b, kNai2Gm, 0.25f);
    putF32(b, kCalibK, 1.5f);
    putF32(b, kNominal, 2500.0f);
    u16(kNominalUnits, 1);
    u32(kBgStabPeriod, 60);
    u32(kBgStabTimeout, 600);
    u32(kStabExpire, 3600);
    u32(kCsCalibTimeout, 300);
    u32(kGpsEnableAccu, 0);
    putF32(b, kGpsAccuAlarm, 12.5f);
    for (int i = 0; i < 10; ++i) putF32(b, kGpsAcciFix + 4 * size_t(i), 1.0f + float(i));
    putF32(b, kCalibA, -1.25f);
    putF32(b, kCalibB, 0.5f);
    putF32(b, kCalibC, 2.0f);
    putF32(b, kNaiOverload, 0.75f);
    u32(kCosmic, 1);
    u32(kFirstResponse, 0);
    u32(kActiveMethod, 1);
    return b;
}

Bytes p12EthernetList(const P12Network &n)
{
    Bytes b(kEthernetListSize, 0);
    putText(b, 0, 16, n.method);
    putText(b, 16, 20, n.address);
    putText(b, 36, 20, n.netmask);
    putText(b, 56, 20, n.gateway);
    putText(b, 1064, 1053, n.nameserver);
    return b;
}

Bytes p12MethodNames(const std::vector<std::string> &names)
{
    Bytes b(kMethodNamesSize, 0);
    putU32(b, 0, uint32_t(names.size()));
    for (size_t i = 0; i < names.size() && i < 20; ++i) putText(b, 4 + 16 * i, 16, names[i]);
    return b;
}

P12Ipv4Request p12Ipv4Of(const Request &r)
{
    return {getText(r.payload, 0, 64), getText(r.payload, 64, 16), getText(r.payload, 80, 20),
            getText(r.payload, 100, 20), getText(r.payload, 120, 20)};
}

P12NameServerRequest p12NameServerOf(const Request &r)
{
    return {getText(r.payload, 0, 20), getText(r.payload, 20, 32)};
}

} // namespace orvsim
