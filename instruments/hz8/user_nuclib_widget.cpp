/*
 * Binds the shared user-library dialog to P12 devices: the adapter type joins the protocol, its
 * parameters and its library entries.
 */
#include "instruments/hz8/user_nuclib_widget.h"

#include "device/p3_protocol.h"
#include "protocols/p12_protocol.h"

#include <cstddef>

using tabs::GenerationNuclibAdapter;
using tabs::UserNuclibDialog;
using tabs::UserNuclibTexts;

using P12NuclibAdapter = GenerationNuclibAdapter<P12Protocol, P12_params, P12_nuclib_entry>;

// The adapter is told where use_nuclib lies in P12_params by byte offset; the P3 protocol and the
// permissions go unused.
UserNuclibWidget::UserNuclibWidget(std::shared_ptr<P3Protocol>, std::shared_ptr<P12Protocol> p12,
                                   const Permissions &, QWidget *parent)
    : UserNuclibDialog(std::make_unique<P12NuclibAdapter>(std::move(p12), offsetof(P12_params, use_nuclib)),
                       UserNuclibTexts::naming(QStringLiteral("device")), parent)
{
}

UserNuclibWidget::~UserNuclibWidget() = default;
