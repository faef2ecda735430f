#ifndef ORVANE_INSTRUMENTS_HZ8_USER_NUCLIB_WIDGET_H
#define ORVANE_INSTRUMENTS_HZ8_USER_NUCLIB_WIDGET_H

#include "app/permissions.h"
#include "instruments/common/tabs/user_nuclib_dialog.h"

#include <memory>

class P3Protocol;
class P12Protocol;

// The HZ-8's user nuclide libraries (also BW-73 and BW-74): list, upload,
// download, delete; the texts name no model.
class UserNuclibWidget : public tabs::UserNuclibDialog {
    Q_OBJECT
public:
    UserNuclibWidget(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12, const Permissions &perm,
                     QWidget *parent = nullptr);
    ~UserNuclibWidget() override;
};

#endif
