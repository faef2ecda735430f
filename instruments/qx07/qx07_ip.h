#ifndef ORVANE_INSTRUMENTS_QX07_QX07_IP_H
#define ORVANE_INSTRUMENTS_QX07_QX07_IP_H

// QX-07 induced-polarisation measurements (block type 31): the fixed part of
// 1648 bytes with the chargeabilities, electrical values, sample dimensions and
// window values, then the raw samples of the decay. What the detail view's
// tables and curve show and what the export writes are made here.

#include "instruments/qx07/qx07_record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qx07 {

const int kIpFixedPart = 1648;
const int kIpWorkArea = int(sizeof(QX07_ip_meas));

struct IpMeasurement {
    float mIp = 0, mxFit = 0, mx = 0, mUser = 0, mxFitError = 0, mxError = 0, mUserError = 0;
    float tau[3] = {0, 0, 0};
    float exponent[3] = {0, 0, 0};
    float sampleLength = 0, sampleDiameter = 0;
    bool halfCore = false;
    bool inch = false;
    uint32_t current = 0, voltage = 0;
    float resistance = 0, resistivity = 0;
    uint16_t measureTime = 0;
    float deltaT = 0;
    bool proMode = false;
    uint32_t stacks = 0, userWindow1 = 0, userWindow2 = 0;
    float t0 = 0;
    bool fitCalculation = false;
    float totalTau = 0;
    // At most 100 windows and 16000 samples, and no more than the payload holds.
    QVector<float> windowTime, windowValue;
    QVector<uint16_t> raw;
};

// The payload as far as it holds the fields (at most 33648 bytes are read); the
// rest reads as 0.
IpMeasurement ipMeasurement(const View &payload);

// The view's tables: rows of (name, value) or, for the windows, (name, time, value).
QList<QStringList> ipStandardRows(const IpMeasurement &ip);
QList<QStringList> ipWindowRows(const IpMeasurement &ip);
QList<QStringList> ipProModeRows(const IpMeasurement &ip);
// The decay in percent of the level before the drop below 95 % of the first
// sample, from the drop on; a level of 0 gives a flat 0 curve.
QVector<float> ipCurve(const IpMeasurement &ip);

// The export: the 28 column titles and the fields of the one data line.
QStringList ipExportTitles();
QStringList ipExportFields(const IpMeasurement &ip, const Header &h);
// One raw sample a line.
QString ipRawText(const IpMeasurement &ip);
// "T0 [ms]", then one line a window: number, time in ms, value.
QString ipWindowText(const IpMeasurement &ip, const QString &delimiter);

} // namespace qx07

#endif
