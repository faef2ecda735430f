#ifndef ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_PARAMS_H
#define ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_PARAMS_H

#include "app/permissions.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;
class P22Protocol;

// The parameter page of the VN-8 Mk2 family: the whole 2146-byte parameter record
// as a sectioned tree, saved to and loaded from parameter files, written back on
// OK with an optional master serial number and clock setting. Only edited rows
// change their bytes: an untouched OK writes back exactly what was read.
class VN8MK2Params : public QObject {
    Q_OBJECT
public:
    VN8MK2Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P22Protocol> p22, const Permissions &perm);
    ~VN8MK2Params() override;

public slots:
    // Runs the page modally for the model `dev_class`; true when the record was
    // read and the operator accepted the page (the write-back then ran).
    bool show(QString dev_class);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P22Protocol> p22;
    Permissions perm;
};

#endif
