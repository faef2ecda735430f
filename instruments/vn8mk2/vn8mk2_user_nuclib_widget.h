#ifndef ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_USER_NUCLIB_WIDGET_H
#define ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_USER_NUCLIB_WIDGET_H

#include "app/permissions.h"
#include "instruments/common/tabs/user_nuclib_dialog.h"

#include <memory>

class P3Protocol;
class P22Protocol;

// The user nuclide libraries of the VN-8 Mk2 family: list, upload, download,
// delete; the texts name no model, as one dialog serves all five. The library
// in use is the parameter record's word at byte 26.
class VN8MK2UserNuclibWidget : public tabs::UserNuclibDialog {
    Q_OBJECT
public:
    VN8MK2UserNuclibWidget(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P22Protocol> p22, const Permissions &perm,
                           QWidget *parent = nullptr);
    ~VN8MK2UserNuclibWidget() override;
};

#endif
