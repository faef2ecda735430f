#ifndef ORVANE_TESTS_SIM_SIM_P12_RECORDS_H
#define ORVANE_TESTS_SIM_SIM_P12_RECORDS_H

// The P12 parameter record's offsets, the wired network's record and readers of the
// requests the HZ-8 parameter page sends, laid out at the instrument's offsets.
//
//     orvsim::Hz8Setup setup;                          // sim_hz8.h: the parameter record
//     setup.pattern = 7;                               // every reserved byte non-zero
//     Bytes params = orvsim::hz8Params(setup);
//     orvsim::putU32(params, orvsim::p12::kModel, 0x102);
//     h.records[8423] = orvsim::p12EthernetList({"manual", "10.0.0.2", "255.0.0.0", "10.0.0.1", "10.0.0.53"});
//     auto ip = orvsim::p12Ipv4Of(request);            // the texts of a setIpv4 (8435)

#include "tests/sim/sim.h"
#include "tests/sim/sim_records.h"

#include <string>
#include <vector>

namespace orvsim {

namespace p12 {
// Offsets in the 1398-byte parameter record (8201 reply, 8202 request).
enum ParamOffset : size_t {
    kIdentTime = 0, kDoseUnits = 2, kBranding = 6, kModel = 14, kTimezone = 18, kUseNuclib = 22, kCoreMode = 26,
    kCloudMode = 34, kCloudAddress = 38, kCoreModeAutoInc = 102, kCloudUpdateTime = 106, kCloudAutodelete = 110,
    kContrast = 134, kUsbMode = 136, kInternalGps = 138, kLightThr1 = 140, kLightThr2 = 144, kOnflyBuffLen = 148,
    kOnflyInterval = 152, kOnflyMode = 156, kExternalGps = 160, kBtGpsAddr = 164, kCloudScalePort = 196,
    kCloudScaleIp = 200, kBgConst = 268, kBgAcquire = 272, kBgFloating = 274, kGammaHv = 296, kGammaGain = 300,
    kFwhm = 304, kGammaLld = 320, kBackupHv = 324, kBackupGain = 328, kLldShort = 332, kGammaControl = 336,
    kShortDelay = 340, kShortScale = 344, kGpsTimeSynchro = 348, kShowSurveyGps = 352, kGammaAlarm = 404,
    kGammaThreshold = 406, kGammaCount = 410, kDoseAlarm = 542, kDoseThreshold = 544, kDoseAlarmUnit = 548,
    kDoseRateAlarm = 552, kDoseRateThreshold = 554, kDoseRateCount = 558, kDoseRateUnit = 562, kAudioVolume = 832,
    kAudioMode = 834, kSweepThreshold = 836, kGpsNoFixSnd = 838, kDbName = 894, kDbUser = 918, kDbPassword = 934,
    kCalibCheck = 950, kCalibPeriod = 954, kNai2Gm = 958, kCalibK = 966, kNominal = 970, kNominalUnits = 974,
    kBgStabPeriod = 1114, kBgStabTimeout = 1118, kStabExpire = 1122, kCsCalibTimeout = 1126,
    kGpsEnableAccu = 1130, kGpsAccuAlarm = 1134, kGpsAcciFix = 1138, kCalibA = 1246, kCalibB = 1250,
    kCalibC = 1254, kNaiOverload = 1258, kCosmic = 1262, kFirstResponse = 1358, kActiveMethod = 1394,
};
constexpr size_t kParamsSize = 1398;
constexpr size_t kEthernetListSize = 2117;
} // namespace p12

// putText (tests/sim/sim_records.h) is its counterpart.
std::string getText(const Bytes &b, size_t at, size_t width);

struct P12Network {
    std::string method, address, netmask, gateway, nameserver;
};
// The 8423 reply: method at 0, address at 16, netmask at 36, gateway at 56,
// name server at 1064.
Bytes p12EthernetList(const P12Network &n);
// The setIpv4 request (8435): service at 0, method at 64, address at 80, netmask at
// 100, gateway at 120; and the setNameServers request (8437): name server at 0,
// service at 20.
struct P12Ipv4Request {
    std::string service, method, address, netmask, gateway;
};
P12Ipv4Request p12Ipv4Of(const Request &r);
struct P12NameServerRequest {
    std::string nameserver, service;
};
P12NameServerRequest p12NameServerOf(const Request &r);

} // namespace orvsim

#endif
