#ifndef ORVANE_INSTRUMENTS_BW3X_BW35_PARAMS_H
#define ORVANE_INSTRUMENTS_BW3X_BW35_PARAMS_H

#include "app/permissions.h"
#include "device/p2_protocol.h"
#include "device/p3_protocol.h"
#include "device/p4_protocol.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

// The parameter page of the BW-3x instruments, made for one press of
// "Parameters": show() reads the master board's record (with the serial
// number, model revision and clock) and the slave board's two parameter
// blocks, runs the dialog and, after OK, writes back what the operator edited,
// each write logged on "DEVICES". The slave board is shown and written only in
// standby. An untouched OK writes back exactly the bytes read.
class BW35Params : public QObject {
    Q_OBJECT
public:
    BW35Params(std::shared_ptr<P2Protocol> p2, std::shared_ptr<P3Protocol> p3, std::shared_ptr<P4Protocol> p4,
               const Permissions &perm);
    ~BW35Params() override;

public slots:
    // True when the dialog was accepted (whatever the writes reported); false
    // when a parameter read failed or the dialog was cancelled.
    bool show(QString dev_class, bool standby_mode);

private:
    std::shared_ptr<P2Protocol> p2;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P4Protocol> p4;
    Permissions m_perm;
};

namespace instruments_detail {

// The slave board's low-level discriminator in millivolts while it is edited:
// 2430 mV over 4096 segments.
class LLDSeg2mV : public QObject {
    Q_OBJECT
public:
    static float seg2mV(unsigned short seg);

signals:
    void showmV(const QString &where, const QVariant &value);

public slots:
    // Acts for rows whose item name ends with "LLDiscr": the "mv" row beside it.
    void convert(const QString &what, const QVariant &value);
};

// The slave board's high voltage in volts while its potentiometer is edited.
class HVSeg2V : public QObject {
    Q_OBJECT
public:
    static float seg2V(unsigned short seg);

signals:
    void showV(const QString &where, const QVariant &value);

public slots:
    // Acts for rows whose item name ends with "PotHV": the "v" row beside it.
    void convertV(const QString &what, const QVariant &value);
};

} // namespace instruments_detail

#endif
