#ifndef ORVANE_INSTRUMENTS_VN12_VN12_PARAMS_H
#define ORVANE_INSTRUMENTS_VN12_VN12_PARAMS_H

#include "app/permissions.h"
#include "device/p2_protocol.h"

#include <QObject>
#include <QString>

#include <memory>

// The parameter page of the VN-12 probe, made for one press of "Parameters":
// show() reads the 128-byte parameter record (the default and the actual set),
// runs the dialog and, after OK, writes the record back with the rows the
// operator edited; "Set as default" copies the actual set over the defaults,
// and the maker (UBERGURU) edits the four-digit code in both sets' texts. An
// untouched OK writes back the bytes read.
class VN12Params : public QObject {
    Q_OBJECT
public:
    VN12Params(std::shared_ptr<P2Protocol> p2, const Permissions &perm);
    ~VN12Params() override;

public slots:
    // True only when the record was written to the probe. `serial` goes into
    // the proposed file name.
    bool show(QString dev_class, QString serial);

private:
    std::shared_ptr<P2Protocol> p2;
    Permissions m_perm;
};

#endif
