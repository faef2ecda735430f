/*
 * Leaves the whole run to the common dialog and only tells it which types store defaults.
 */
#include "instruments/bw3x/bw35_stab_dialog.h"

using calibration::P2StabDialog;

BW35StabDialog::BW35StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P2Protocol> p2protocol,
                               std::shared_ptr<P4Protocol> p4protocol, int types)
    : P2StabDialog(parent, graph, std::move(p2protocol), QStringLiteral("BW-3x"), types, true),
      p4(std::move(p4protocol))
{}

bool BW35StabDialog::storesDefaults(int type) const
{
    // Whole values are compared, so a type not named here yields false.
    return type == CS137_GAIN || type == CS137_GAIN_OFFSET || type == CS137_AM241;
}
