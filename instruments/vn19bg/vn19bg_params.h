#ifndef ORVANE_INSTRUMENTS_VN19BG_VN19BG_PARAMS_H
#define ORVANE_INSTRUMENTS_VN19BG_VN19BG_PARAMS_H

#include "app/permissions.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;
class P25Protocol;

// The VN-19BG's parameter page, one object per showing: the parameter record read
// whole, shown in a parameter tree (survey recording, dose units, the dose-rate
// coefficients of the five detectors, the overview count rate, the clock's time
// zone and GPS synchronisation, the identification time), and after OK written
// back whole with only the edited rows changed; in MASTER mode also a new serial
// number and Save and Load of parameter files. Results go to "DEVICES".
class VN19BGParams : public QObject {
    Q_OBJECT
public:
    VN19BGParams(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P25Protocol> p25, const Permissions &perm);
    ~VN19BGParams() override;

public slots:
    // Runs the page modally for the model `dev_class`; true when the record was
    // read and the operator accepted the page, whatever the writes that followed.
    bool show(QString dev_class);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P25Protocol> p25;
    Permissions perm;
};

#endif
