/*
 * Builds the VN-17's versions of the pages and dialogs that the shared tab class asks for through
 * virtual factory methods. The tab and its dialogs work on one shared P24 protocol object.
 */
#include "instruments/vn16/vn17_device_ui.h"

#include "app/device_panel.h"
#include "instruments/vn16/vn16_params.h"
#include "instruments/vn16/vn16_stab_dialog.h"
#include "instruments/vn16/vn16_tab_link.h"
#include "instruments/vn16/vn17_data.h"
#include "instruments/vn16/vn17_method_calib_widget.h"
#include "instruments/vn16/vn17_user_nuclib_widget.h"
#include "protocols/p24_protocol.h"

#include <QTabWidget>

using tabs::UserNuclibDialog;

// The base is initialised before p24, so the link takes a copy of protocol and only then is the
// pointer moved into the member.
VN17DeviceUI::VN17DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P24Protocol> protocol)
    : VN16TabBase(
          VN17, std::move(p3protocol),
          std::make_unique<instruments_detail::VN16LinkOf<P24Protocol, protocols_detail::P24Records>>(protocol)),
      p24(std::move(protocol))
{}

VN17DeviceUI::~VN17DeviceUI() = default;

QWidget *VN17DeviceUI::newDataPage() { return new VN17Data(p3, p24); }

QMetaObject::Connection VN17DeviceUI::connectDataPage(QWidget *page)
{
    // The cast relies on page being the widget made by newDataPage().
    return connect(ui->tab_widget, &QTabWidget::currentChanged, static_cast<VN17Data *>(page), &VN17Data::tabSwitched);
}

VN16MethodDialog *VN17DeviceUI::newMethodDialog() { return new VN17MethodCalibrationWidget(p24, this); }

QDialog *VN17DeviceUI::newStabDialog() { return new VN17StabDialog(this, link()); }

// Built with no parent, so no Qt parent will delete it.
UserNuclibDialog *VN17DeviceUI::newNuclibDialog() { return new VN17UserNuclibWidget(p3, p24, perm(), nullptr); }

bool VN17DeviceUI::showParams(QString *ip)
{
    VN17Params page(p3, p24, perm());
    return page.show(devClass(), ip);
}
