#ifndef ORVANE_INSTRUMENTS_BW21_BW21_PARAMS_H
#define ORVANE_INSTRUMENTS_BW21_BW21_PARAMS_H

#include "app/permissions.h"
#include "device/p1_protocol.h"

#include <QObject>
#include <QString>

#include <memory>

// The parameter page of the BW-21, made for one press of "Parameters": show()
// reads the 44-byte parameter block, runs the dialog and, after OK, writes the
// block back with the rows the operator edited (an untouched OK writes back
// the bytes read). The user mode plays no part here.
class BW21Params : public QObject {
    Q_OBJECT
public:
    BW21Params(std::shared_ptr<P1Protocol> p1, const Permissions &perm);
    ~BW21Params() override;

    // The gamma false-alarm rates, index 0 to 5.
    static QStringList alarmRates();

public slots:
    // False when the read failed or the dialog was cancelled, else the write's result.
    bool show(QString dev_class);

private:
    std::shared_ptr<P1Protocol> p1;
    Permissions m_perm;
};

#endif
