#ifndef ORVANE_INSTRUMENTS_VN16_VN17_USER_NUCLIB_WIDGET_H
#define ORVANE_INSTRUMENTS_VN16_VN17_USER_NUCLIB_WIDGET_H

#include "app/permissions.h"
#include "instruments/common/tabs/user_nuclib_dialog.h"

#include <memory>

class P3Protocol;
class P24Protocol;

// The VN-17's user nuclide libraries: list, upload, download, delete; the
// texts name the VN-17.
class VN17UserNuclibWidget : public tabs::UserNuclibDialog {
    Q_OBJECT
public:
    VN17UserNuclibWidget(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P24Protocol> p24, const Permissions &perm,
                         QWidget *parent = nullptr);
    ~VN17UserNuclibWidget() override;
};

#endif
