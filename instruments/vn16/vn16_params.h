#ifndef ORVANE_INSTRUMENTS_VN16_VN16_PARAMS_H
#define ORVANE_INSTRUMENTS_VN16_VN16_PARAMS_H

#include "app/permissions.h"

#include <QObject>
#include <QString>

#include <memory>

class P3Protocol;
class P15Protocol;
class P24Protocol;

// The parameter pages of the VN-16 and the VN-17: the 522-byte parameter record as a
// sectioned tree (the VN-17 with its stabilisation, pulse grabber and gamma control
// rows besides), the wired network, the active user library and measurement method.
// On OK the edited rows reach the record, which goes back in one command; then the
// master serial number, the clock, the name server and the IPv4 configuration when
// asked for. An untouched OK writes back exactly the bytes read.
//
// `show` runs the page modally for the model `dev_class`; true when the operator
// accepted it. `*ip` is written only then: the address the instrument will have
// when the tab is to reconnect to it, else the empty text.
class VN16Params : public QObject {
    Q_OBJECT
public:
    VN16Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P15Protocol> p15, const Permissions &perm);
    ~VN16Params() override;

public slots:
    bool show(QString dev_class, QString *ip);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P15Protocol> p15;
    Permissions perm;
};

class VN17Params : public QObject {
    Q_OBJECT
public:
    VN17Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P24Protocol> p24, const Permissions &perm);
    ~VN17Params() override;

public slots:
    bool show(QString dev_class, QString *ip);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P24Protocol> p24;
    Permissions perm;
};

#endif
