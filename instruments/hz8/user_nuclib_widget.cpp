#include "instruments/hz8/user_nuclib_widget.h"

#include "device/p3_protocol.h"
#include "protocols/p12_protocol.h"

UserNuclibWidget::UserNuclibWidget(std::shared_ptr<P3Protocol>, std::shared_ptr<P12Protocol> p12,
                                   const Permissions &, QWidget *parent)
    : QDialog(parent), p12(std::move(p12))
{
}

UserNuclibWidget::~UserNuclibWidget() = default;

int UserNuclibWidget::execute()
{
    setModal(true);
    return exec();
}
