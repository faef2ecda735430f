#ifndef ORVANE_INSTRUMENTS_VN16_VN17_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN16_VN17_DEVICE_UI_H

#include "instruments/vn16/vn16_device_ui.h"

class P24Protocol;

// The device tab of the VN-17 (type 21): the VN-16 tab over P24Protocol, with
// the Energy pair (one-second spectra stored now or not) in place of the Ident
// pair, and no Restart or background-stabilisation buttons.
class VN17DeviceUI : public VN16TabBase {
    Q_OBJECT
public:
    VN17DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P24Protocol> p24);
    ~VN17DeviceUI() override;

    const std::shared_ptr<P24Protocol> &p24Protocol() const { return p24; }

protected:
    QWidget *newDataPage() override;
    VN16MethodDialog *newMethodDialog() override;
    QMetaObject::Connection connectDataPage(QWidget *page) override;
    QDialog *newStabDialog() override;
    tabs::UserNuclibDialog *newNuclibDialog() override;
    bool showParams(QString *ip) override;

private:
    std::shared_ptr<P24Protocol> p24;
};

#endif
