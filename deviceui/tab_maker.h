#ifndef ORVANE_DEVICEUI_TAB_MAKER_H
#define ORVANE_DEVICEUI_TAB_MAKER_H

// The usual maker of a family's tab: the protocols are created in the order
// given, the tab's constructor takes them in that order, and they are
// registered with the device in that order once the tab exists:
//
//     DeviceUI::registerTabMaker(12, tabMaker<HZ8DeviceUI, P3Protocol, P12Protocol>());

#include "deviceui/device_ui.h"

#include <memory>
#include <tuple>
#include <vector>

namespace deviceui_detail {

// Registers the protocols with the device; on a refusal the tab is deleted
// (it never had a form) and null returned with RegistrationFailed.
DeviceUI *finishTab(PXXDevice &device, DeviceUI *tab, const std::vector<std::shared_ptr<Protocol>> &protocols,
                    DeviceUI::MatchStatus *status);

} // namespace deviceui_detail

template <class Tab, class... P>
DeviceUI *buildTab(PXXDevice &device, DeviceUI::MatchStatus *status)
{
    // Braces fix the order of evaluation.
    std::tuple<std::shared_ptr<P>...> protocols{std::make_shared<P>()...};
    DeviceUI *tab = std::apply([](const auto &...p) -> DeviceUI * { return new Tab(p...); }, protocols);
    std::vector<std::shared_ptr<Protocol>> list =
        std::apply([](const auto &...p) { return std::vector<std::shared_ptr<Protocol>>{p...}; }, protocols);
    return deviceui_detail::finishTab(device, tab, list, status);
}

template <class Tab, class... P>
DeviceUI::TabMaker tabMaker()
{
    return [](PXXDevice &device, DeviceUI::MatchStatus *status) { return buildTab<Tab, P...>(device, status); };
}

#endif
