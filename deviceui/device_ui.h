#ifndef ORVANE_DEVICEUI_DEVICE_UI_H
#define ORVANE_DEVICEUI_DEVICE_UI_H

#include "app/permissions.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class DevicePanel;
class Protocol;
class PXXDevice;

// The root of every device tab. A tab is built in three steps: its constructor
// runs inside the factory before its protocols are registered (it keeps its
// protocol pointers and sends nothing), createUI() builds its contents once it
// is the panel's child, and postCreateUI() follows.
//
// "perm" is the user mode at the moment the tab was made; pages and dialogs
// below the tab find it with Permissions::my().
class DeviceUI : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Permissions perm READ perm)
public:
    // How match() ended.
    enum MatchStatus {
        TabBuilt,           // a tab, its protocols registered
        NoTab,              // the device type has no tab (not an error)
        RegistrationFailed, // the device refused a protocol; nothing stays registered
    };

    DeviceUI();
    ~DeviceUI() override;

    const Permissions &perm() const { return m_perm; }

    virtual void createUI(DevicePanel &panel) = 0;
    virtual void postCreateUI(DevicePanel &panel);

    // The device-tab factory, called once per connection on the GUI thread
    // right after the device reported connected. For the device's type it
    // creates the P3Protocol and the generation's protocols, constructs the tab
    // with them and registers them with the device, in the table's order.
    // Returns the new, unparented tab (the caller owns it), or null.
    //
    // A family's own tab comes from the maker registered for the type; types
    // without one get the shared tab (or the unknown-model tab).
    static DeviceUI *match(PXXDevice &device, MatchStatus *status = nullptr);

    // Builds a family's tab for a device and registers its protocols (see
    // deviceui/tab_maker.h for the usual form). Must set *status as match() does.
    typedef std::function<DeviceUI *(PXXDevice &, MatchStatus *)> TabMaker;
    // Makes `maker` the tab of `deviceType`, replacing any earlier one; an empty
    // maker gives the type back to the shared tab. GUI thread only.
    static void registerTabMaker(int deviceType, TabMaker maker);
    // The device types that have a maker, ascending.
    static std::vector<int> tabMakerTypes();

    // The console channel of the device tabs, "DEVICES".
    static const char *const DEV_LOG;

private:
    Permissions m_perm;
};

namespace deviceui_detail {

typedef std::function<bool(PXXDevice &, const std::shared_ptr<Protocol> &)> RegisterFn;

// Registers the protocols in order; when one is refused, the ones registered
// before it are unbound again and false is returned. The device drops them from
// its list when its connection ends, which the caller then brings about.
bool registerProtocols(PXXDevice &device, const std::vector<std::shared_ptr<Protocol>> &protocols,
                       const RegisterFn &registerFn);

} // namespace deviceui_detail

#endif
