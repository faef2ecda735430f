/*
 * Gives the VN-17 its user-library dialog by configuring the shared one. The constructor wraps the
 * P24 protocol in an adapter typed for the P24 parameter and library records, adds texts naming
 * the instrument, and hands both to the base class.
 */
#include "instruments/vn16/vn17_user_nuclib_widget.h"

#include "device/p3_protocol.h"
#include "protocols/p24_protocol.h"

using tabs::GenerationNuclibAdapter;
using tabs::UserNuclibDialog;
using tabs::UserNuclibTexts;

namespace {
// The active library's id in the parameter record.
const size_t kUseNuclib = 20;
} // namespace

using P24NuclibAdapter = GenerationNuclibAdapter<P24Protocol, P24_params, P24_nuclib_entry>;

VN17UserNuclibWidget::VN17UserNuclibWidget(std::shared_ptr<P3Protocol>, std::shared_ptr<P24Protocol> p24,
                                           const Permissions &, QWidget *parent)
    : UserNuclibDialog(std::make_unique<P24NuclibAdapter>(std::move(p24), kUseNuclib),
                       UserNuclibTexts::naming(QStringLiteral("VN-17")), parent)
{}

VN17UserNuclibWidget::~VN17UserNuclibWidget() = default;
