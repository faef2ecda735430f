#ifndef ORVANE_INSTRUMENTS_VN14_VN14_PARAMS_H
#define ORVANE_INSTRUMENTS_VN14_VN14_PARAMS_H

#include "app/permissions.h"
#include "device/p16_protocol.h"
#include "device/p3_protocol.h"

#include <QObject>
#include <QString>

#include <memory>

// The parameter page of the VN-14 probe, made for one press of "Parameters":
// show() reads the 328-byte parameter record and the serial number, runs the
// dialog (detector, Ethernet, stabilisation switch, and for MASTER and up five
// characters of the serial number) and, after OK, writes the serial number
// when it was edited and the record with the rows the operator edited. An
// untouched OK writes back the bytes read.
class VN14Params : public QObject {
    Q_OBJECT
public:
    VN14Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P16Protocol> p16, const Permissions &perm);
    ~VN14Params() override;

public slots:
    // True only when the record was written to the probe; `serial` is not used.
    bool show(QString dev_class, QString serial);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P16Protocol> p16;
    Permissions m_perm;
};

#endif
