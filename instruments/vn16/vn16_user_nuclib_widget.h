#ifndef ORVANE_INSTRUMENTS_VN16_VN16_USER_NUCLIB_WIDGET_H
#define ORVANE_INSTRUMENTS_VN16_VN16_USER_NUCLIB_WIDGET_H

#include "app/permissions.h"
#include "instruments/common/tabs/user_nuclib_dialog.h"

#include <memory>

class P3Protocol;
class P15Protocol;

// The VN-16's user nuclide libraries: list, upload, download, delete; the
// texts name the VN-16.
class VN16UserNuclibWidget : public tabs::UserNuclibDialog {
    Q_OBJECT
public:
    VN16UserNuclibWidget(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P15Protocol> p15, const Permissions &perm,
                         QWidget *parent = nullptr);
    ~VN16UserNuclibWidget() override;
};

#endif
