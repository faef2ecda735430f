#ifndef ORVANE_INSTRUMENTS_PL2_PL2_PARAMS_H
#define ORVANE_INSTRUMENTS_PL2_PL2_PARAMS_H

#include "app/permissions.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;
class P11Protocol;

// The PL-2's parameter page, one object per showing: the parameter record read
// whole, shown in a parameter tree, and after OK written back whole with only
// the edited rows changed; in MASTER mode also the serial number, the welcome
// logo, the display controller, the user mode and its exit passphrase, and Save
// and Load of parameter files (which never hold the passphrase).
class PL2Params : public QObject {
    Q_OBJECT
public:
    PL2Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P11Protocol> p11, const Permissions &perm);
    ~PL2Params() override;

    // Runs the page modally for the model `dev_class`; true when the record was
    // read and the operator accepted the page, whatever the writes that followed.
    Q_INVOKABLE bool show(QString dev_class);

    // The factor that turns a value shown in the unit of that index (the ten
    // dose-rate or dose units) into the nano-units the instrument holds.
    static double unitFactor(int units);

private slots:
    void convertUnits(int units, float *coe);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P11Protocol> p11;
    Permissions perm;
};

#endif
