#ifndef ORVANE_INSTRUMENTS_VN20A_VN20A_PARAMS_H
#define ORVANE_INSTRUMENTS_VN20A_VN20A_PARAMS_H

#include "app/permissions.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;
class P14Protocol;

// The VN-20A's parameter page: the 708-byte parameter record and the method
// names read, a parameter dialog of the page's rows run modally and, after OK,
// the rows the operator changed written back into the record (every other byte
// as read), then the Master serial number (expert users), the record and the
// computer's time (when asked) sent.
class VN20AParams : public QObject {
    Q_OBJECT
public:
    VN20AParams(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P14Protocol> p14, const Permissions &mode);
    ~VN20AParams() override;

public slots:
    // True when the operator accepted the page (whatever the writes answered).
    bool show(QString dev_class);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P14Protocol> p14;
    Permissions perm;
};

#endif
