#ifndef ORVANE_INSTRUMENTS_VN20_VN20_PARAMS_H
#define ORVANE_INSTRUMENTS_VN20_VN20_PARAMS_H

#include "app/permissions.h"
#include "device/p10_protocol.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;

// The VN-20 parameter page: the instrument record ("etc/params") and the
// analyser record ("etc/mca_params") in one parameter dialog, with the serial
// number and the crystal from the MASTER mode on. Made for one press of
// "Parameters": show() reads both records, runs the dialog and on OK writes
// them back; a row nobody edited keeps its bytes as read.
class VN20Params : public QObject {
    Q_OBJECT
public:
    VN20Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P10Protocol> p10, const Permissions &perm);
    ~VN20Params() override;

public slots:
    // True when the dialog was accepted, whatever the writes gave; false (no
    // dialog, "params read error!" on "DEVICES") when a record could not be read.
    bool show(const QString &dev_class);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P10Protocol> p10;
    Permissions m_perm;
};

#endif
