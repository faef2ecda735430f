#ifndef ORVANE_INSTRUMENTS_F77AV2_F77AV2_PARAMS_H
#define ORVANE_INSTRUMENTS_F77AV2_F77AV2_PARAMS_H

#include "app/permissions.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;
class P17Protocol;

// The F77-A V2's parameter page: its parameter record, the detector bit of its
// model word, the last four characters of its serial number and its clock.
class F77AV2Params : public QObject {
    Q_OBJECT
public:
    F77AV2Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P17Protocol> p17, const Permissions &perm);
    ~F77AV2Params() override;

public slots:
    // Runs the page modally for the model `dev_class`; true when the operator
    // accepted it, whatever the writes gave.
    bool show(QString dev_class);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P17Protocol> p17;
    Permissions perm;
};

#endif
