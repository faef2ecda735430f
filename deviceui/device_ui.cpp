#include "deviceui/device_ui.h"

#include "device/p1_protocol.h"
#include "device/p2_protocol.h"
#include "device/p3_protocol.h"
#include "device/p10_protocol.h"
#include "device/p13_protocol.h"
#include "device/p16_protocol.h"
#include "device/p17_protocol.h"
#include "device/p19_protocol.h"
#include "device/p4_protocol.h"
#include "device/p6_protocol.h"
#include "device/p7_protocol.h"
#include "device/p9_protocol.h"
#include "device/protocol.h"
#include "device/pxx_device.h"
#include "deviceui/p3base_device_ui.h"
#include "deviceui/tab_maker.h"
#include "deviceui/unknown_device_ui.h"
#include "protocols/p11_protocol.h"
#include "protocols/p12_protocol.h"
#include "protocols/p14_protocol.h"
#include "protocols/p15_protocol.h"
#include "protocols/p22_protocol.h"
#include "protocols/p24_protocol.h"
#include "protocols/p25_protocol.h"

#include <map>
#include <tuple>
#include <utility>

const char *const DeviceUI::DEV_LOG = "DEVICES";

DeviceUI::DeviceUI() : QWidget(nullptr), m_perm(Permissions::current()) {}

DeviceUI::~DeviceUI() = default;

void DeviceUI::postCreateUI(DevicePanel &) {}

namespace deviceui_detail {

bool registerProtocols(PXXDevice &device, const std::vector<std::shared_ptr<Protocol>> &protocols,
                       const RegisterFn &registerFn)
{
    for (size_t i = 0; i < protocols.size(); ++i) {
        if (registerFn(device, protocols[i])) continue;
        for (size_t j = 0; j < i; ++j) protocols[j]->unbind();
        return false;
    }
    return true;
}

DeviceUI *finishTab(PXXDevice &device, DeviceUI *tab, const std::vector<std::shared_ptr<Protocol>> &protocols,
                    DeviceUI::MatchStatus *status)
{
    const auto registerWithDevice = [](PXXDevice &d, const std::shared_ptr<Protocol> &p) {
        return d.registerProtocol(p);
    };
    if (!registerProtocols(device, protocols, registerWithDevice)) {
        // The tab never had a form; its destructor must cope with that.
        delete tab;
        if (status) *status = DeviceUI::RegistrationFailed;
        return nullptr;
    }
    if (status) *status = DeviceUI::TabBuilt;
    return tab;
}

} // namespace deviceui_detail

namespace {

std::map<int, DeviceUI::TabMaker> &tabMakers()
{
    static std::map<int, DeviceUI::TabMaker> makers;
    return makers;
}

// The shared tab for a type whose family has no tab of its own.
template <class... P>
DeviceUI *buildGeneric(PXXDevice &device, const char *model, DeviceUI::MatchStatus *status)
{
    std::tuple<std::shared_ptr<P>...> protocols{std::make_shared<P>()...};
    const auto list =
        std::apply([](const auto &...p) { return std::vector<std::shared_ptr<Protocol>>{p...}; }, protocols);
    std::vector<std::shared_ptr<Protocol>> generation;
    for (const auto &p : list) {
        if (p->type() != 3) generation.push_back(p);
    }
    DeviceUI *tab = new GenericDeviceUI(QString::fromLatin1(model),
                                        std::get<std::shared_ptr<P3Protocol>>(protocols), generation);
    return deviceui_detail::finishTab(device, tab, list, status);
}

} // namespace

void DeviceUI::registerTabMaker(int deviceType, TabMaker maker)
{
    if (maker)
        tabMakers()[deviceType] = std::move(maker);
    else
        tabMakers().erase(deviceType);
}

std::vector<int> DeviceUI::tabMakerTypes()
{
    std::vector<int> types;
    for (const auto &m : tabMakers()) types.push_back(m.first);
    return types;
}

DeviceUI *DeviceUI::match(PXXDevice &device, MatchStatus *status)
{
    if (status) *status = NoTab;
    const auto made = tabMakers().find(device.type());
    if (made != tabMakers().end()) return made->second(device, status);
    switch (device.type()) {
    case 1: return buildGeneric<P1Protocol, P3Protocol>(device, "BW-21", status);
    case 2: return buildGeneric<P2Protocol, P3Protocol>(device, "VN-12", status);
    case 3: return buildTab<UnknownDeviceUI, P3Protocol>(device, status);
    case 4: return buildGeneric<P2Protocol, P3Protocol, P4Protocol>(device, "BW-3x", status);
    case 5:
    case 10: return buildGeneric<P3Protocol, P6Protocol>(device, "QX-03v2", status);
    case 6: return buildGeneric<P3Protocol, P7Protocol>(device, "HZ-4", status);
    case 8: return buildGeneric<P3Protocol, P9Protocol>(device, "VN-3", status);
    case 9: return buildGeneric<P3Protocol, P10Protocol>(device, "VN-20", status);
    case 11: return buildGeneric<P3Protocol, P11Protocol>(device, "PL-2", status);
    case 12: return buildGeneric<P3Protocol, P12Protocol>(device, "HZ-8", status);
    case 13: return buildGeneric<P3Protocol, P13Protocol>(device, "QX-07", status);
    case 14: return buildGeneric<P3Protocol, P14Protocol>(device, "VN-20A", status);
    case 15: return buildGeneric<P3Protocol, P15Protocol>(device, "VN-16", status);
    case 16: return buildGeneric<P3Protocol, P16Protocol>(device, "VN-14", status);
    case 17: return buildGeneric<P3Protocol, P17Protocol>(device, "F77-A V2", status);
    case 20: return buildGeneric<P3Protocol, P25Protocol>(device, "VN-19BG", status);
    case 21: return buildGeneric<P3Protocol, P24Protocol>(device, "VN-17", status);
    case 23: return buildGeneric<P3Protocol, P22Protocol>(device, "VN-8MK2", status);
    case 72: return buildGeneric<P3Protocol, P19Protocol>(device, "ORV-485", status);
    default: return nullptr;
    }
}
