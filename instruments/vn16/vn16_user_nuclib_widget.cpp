/*
 * Gives the VN-16 its user-library dialog by configuring the shared one. The constructor wraps the
 * P15 protocol in an adapter typed for the P15 parameter and library records, adds texts naming
 * the instrument, and hands both to the base class.
 */
#include "instruments/vn16/vn16_user_nuclib_widget.h"

#include "device/p3_protocol.h"
#include "protocols/p15_protocol.h"

using tabs::GenerationNuclibAdapter;
using tabs::UserNuclibDialog;
using tabs::UserNuclibTexts;

namespace {
// The active library's id in the parameter record.
const size_t kUseNuclib = 20;
} // namespace

using P15NuclibAdapter = GenerationNuclibAdapter<P15Protocol, P15_params, P15_nuclib_entry>;

VN16UserNuclibWidget::VN16UserNuclibWidget(std::shared_ptr<P3Protocol>, std::shared_ptr<P15Protocol> p15,
                                           const Permissions &, QWidget *parent)
    : UserNuclibDialog(std::make_unique<P15NuclibAdapter>(std::move(p15), kUseNuclib),
                       UserNuclibTexts::naming(QStringLiteral("VN-16")), parent)
{}

VN16UserNuclibWidget::~VN16UserNuclibWidget() = default;
