#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_PARAMS_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_PARAMS_H

#include "app/permissions.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;
class P12Protocol;

// The HZ-8's parameter page.
class HZ8Params : public QObject {
    Q_OBJECT
public:
    HZ8Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12, const Permissions &perm);
    ~HZ8Params() override;

    // Runs the page modally for the model `dev_class`; true when the operator
    // accepted it and the write-back ran.
    Q_INVOKABLE bool show(QString dev_class);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P12Protocol> p12;
    Permissions perm;
};

#endif
