#ifndef ORVANE_INSTRUMENTS_HZ4_HZ4_PARAMS_H
#define ORVANE_INSTRUMENTS_HZ4_HZ4_PARAMS_H

#include "app/permissions.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;
class P7Protocol;

// The HZ-4's parameter page: its parameter block and its analyser parameters,
// written back unless the flash is write-protected, and in the MASTER mode the
// last four characters of its serial number.
class HZ4Params : public QObject {
    Q_OBJECT
public:
    HZ4Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P7Protocol> p7, const Permissions &perm);
    ~HZ4Params() override;

public slots:
    // True when the operator accepted and the flash was not protected, whatever
    // the writes gave.
    bool show(QString dev_class);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P7Protocol> p7;
    Permissions perm;
};

#endif
