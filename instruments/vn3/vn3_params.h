#ifndef ORVANE_INSTRUMENTS_VN3_VN3_PARAMS_H
#define ORVANE_INSTRUMENTS_VN3_VN3_PARAMS_H

#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "device/p9_protocol.h"

#include <QObject>
#include <QString>

#include <memory>

// The parameter page of the VN-3, made for one press of "Parameters": show()
// reads the serial number, the base parameters and the analyser (MCA)
// parameters, runs the dialog and, after OK, writes back the serial number
// (MASTER and up, when edited), the MCA parameters and the base parameters.
// "Save as defaults" also makes the MCA settings the instrument's stored
// defaults. An untouched OK writes back the bytes read.
class VN3Params : public QObject {
    Q_OBJECT
public:
    VN3Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P9Protocol> p9, const Permissions &perm);
    ~VN3Params() override;

public slots:
    // False when a parameter read failed or the dialog was cancelled; true
    // once the writes were sent.
    bool show(QString dev_class);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P9Protocol> p9;
    Permissions m_perm;
};

#endif
