/*
 * Builds the shared library dialog for this family, giving its base class an adapter over
 * P22Protocol that works with P22_PARAMS_USE_NUCLIB, and texts that say "device". The P3Protocol
 * and Permissions arguments are accepted but unused.
 */
#include "instruments/vn8mk2/vn8mk2_user_nuclib_widget.h"

#include "device/p3_protocol.h"
#include "protocols/p22_protocol.h"

using tabs::GenerationNuclibAdapter;
using tabs::UserNuclibDialog;
using tabs::UserNuclibTexts;

using P22NuclibAdapter = GenerationNuclibAdapter<P22Protocol, P22_params, P22_nuclib_entry>;

VN8MK2UserNuclibWidget::VN8MK2UserNuclibWidget(std::shared_ptr<P3Protocol>, std::shared_ptr<P22Protocol> p22,
                                               const Permissions &, QWidget *parent)
    : UserNuclibDialog(std::make_unique<P22NuclibAdapter>(std::move(p22), P22_PARAMS_USE_NUCLIB),
                       UserNuclibTexts::naming(QStringLiteral("device")), parent)
{}

VN8MK2UserNuclibWidget::~VN8MK2UserNuclibWidget() = default;
