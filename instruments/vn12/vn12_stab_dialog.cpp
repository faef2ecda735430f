/*
 * Sets up the shared P2 stabilisation dialog for this probe and lets just one stabilisation type
 * store new defaults.
 */
#include "instruments/vn12/vn12_stab_dialog.h"

using calibration::P2StabDialog;

VN12StabDialog::VN12StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P2Protocol> p2protocol,
                               int types)
    : P2StabDialog(parent, graph, std::move(p2protocol), QStringLiteral("VN-12"), types, false)
{}

bool VN12StabDialog::storesDefaults(int type) const { return type == CS137_AM241; }
