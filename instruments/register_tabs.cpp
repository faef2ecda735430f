/*
 * Fills the device-tab factory: a numeric device type goes in with a maker built from one tab
 * class and the protocol classes that tab works with. P3Protocol appears in every entry; for types
 * 1, 2 and 4 another protocol comes before it, and for the rest it comes first. A new family needs
 * the headers of its tab and protocols here and one more call with a type number not yet in the
 * list.
 */
#include "instruments/register_tabs.h"

#include "device/p10_protocol.h"
#include "device/p13_protocol.h"
#include "device/p16_protocol.h"
#include "device/p17_protocol.h"
#include "device/p19_protocol.h"
#include "device/p1_protocol.h"
#include "device/p2_protocol.h"
#include "device/p3_protocol.h"
#include "device/p4_protocol.h"
#include "device/p6_protocol.h"
#include "device/p7_protocol.h"
#include "device/p9_protocol.h"
#include "deviceui/tab_maker.h"
#include "instruments/bw21/bw21_device_ui.h"
#include "instruments/bw3x/bw35_device_ui.h"
#include "instruments/f77av2/f77av2_device_ui.h"
#include "instruments/hz4/hz4_device_ui.h"
#include "instruments/hz8/hz8_device_ui.h"
#include "instruments/orv485/orv485_device_ui.h"
#include "instruments/pl2/pl2_device_ui.h"
#include "instruments/qx03/qx03v2_device_ui.h"
#include "instruments/qx07/qx07_device_ui.h"
#include "instruments/vn12/vn12_device_ui.h"
#include "instruments/vn14/vn14_device_ui.h"
#include "instruments/vn16/vn16_device_ui.h"
#include "instruments/vn16/vn17_device_ui.h"
#include "instruments/vn19bg/vn19bg_device_ui.h"
#include "instruments/vn20/vn20_device_ui.h"
#include "instruments/vn20a/vn20a_device_ui.h"
#include "instruments/vn3/vn3_device_ui.h"
#include "instruments/vn8mk2/vn8mk2_device_ui.h"
#include "protocols/p11_protocol.h"
#include "protocols/p12_protocol.h"
#include "protocols/p14_protocol.h"
#include "protocols/p15_protocol.h"
#include "protocols/p22_protocol.h"
#include "protocols/p24_protocol.h"
#include "protocols/p25_protocol.h"

// One line per family: the device type, the tab and its protocols in the order
// they are registered with the device.
void registerInstrumentTabs()
{
    DeviceUI::registerTabMaker(1, tabMaker<BW21DeviceUI, P1Protocol, P3Protocol>());
    // The protocols stand in the order of the tab's constructor parameters: VN12DeviceUI takes
    // P2Protocol and then P3Protocol, whereas VN14DeviceUI takes P3Protocol first, and its entry
    // follows suit.
    DeviceUI::registerTabMaker(2, tabMaker<VN12DeviceUI, P2Protocol, P3Protocol>());
    DeviceUI::registerTabMaker(4, tabMaker<BW35DeviceUI, P2Protocol, P3Protocol, P4Protocol>());
    DeviceUI::registerTabMaker(5, tabMaker<QX03V2DeviceUI, P3Protocol, P6Protocol>());
    DeviceUI::registerTabMaker(6, tabMaker<HZ4DeviceUI, P3Protocol, P7Protocol>());
    DeviceUI::registerTabMaker(8, tabMaker<VN3DeviceUI, P3Protocol, P9Protocol>());
    DeviceUI::registerTabMaker(9, tabMaker<VN20DeviceUI, P3Protocol, P10Protocol>());
    // Type 10 shares both the tab and the protocols of type 5, so a change to QX03V2DeviceUI
    // reaches both types.
    DeviceUI::registerTabMaker(10, tabMaker<QX03V2DeviceUI, P3Protocol, P6Protocol>());
    DeviceUI::registerTabMaker(11, tabMaker<PL2DeviceUI, P3Protocol, P11Protocol>());
    DeviceUI::registerTabMaker(12, tabMaker<HZ8DeviceUI, P3Protocol, P12Protocol>());
    DeviceUI::registerTabMaker(13, tabMaker<QX07DeviceUI, P3Protocol, P13Protocol>());
    DeviceUI::registerTabMaker(14, tabMaker<VN20ADeviceUI, P3Protocol, P14Protocol>());
    DeviceUI::registerTabMaker(15, tabMaker<VN16DeviceUI, P3Protocol, P15Protocol>());
    DeviceUI::registerTabMaker(16, tabMaker<VN14DeviceUI, P3Protocol, P16Protocol>());
    DeviceUI::registerTabMaker(17, tabMaker<F77AV2DeviceUI, P3Protocol, P17Protocol>());
    // The protocol number cannot be worked out from the type: 20 goes with P25Protocol, 21 with
    // P24Protocol, 23 with P22Protocol and 72 with P19Protocol.
    DeviceUI::registerTabMaker(20, tabMaker<VN19BGDeviceUI, P3Protocol, P25Protocol>());
    DeviceUI::registerTabMaker(21, tabMaker<VN17DeviceUI, P3Protocol, P24Protocol>());
    DeviceUI::registerTabMaker(23, tabMaker<VN8MK2DeviceUI, P3Protocol, P22Protocol>());
    DeviceUI::registerTabMaker(72, tabMaker<Orv485DeviceUI, P3Protocol, P19Protocol>());
}
