/*
 * Finds instruments over USB, Bluetooth and the local network and reports them through signals.
 * The constructor initialises the link library and the destructor shuts it down; the USB and
 * Bluetooth callbacks get this object as their user data. Network search has two halves: received
 * datagrams fill the library's table, and a timer tick reads that table into a list. discoverNet
 * prepares both, but the ticks come only after setEnabledNetTimer(true).
 */
#include "device/pxx_seeker.h"

#include "device/field_text.h"
#include "link/bt.h"
#include "link/comm.h"
#include "link/net_broadcast.h"
#include "link/usb_univ.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

const int kNetIntervalMs = 500;
const int kUsbListMax = 255;
const int kTicksPerBroadcast = 16;  // every 8 s
const char *const kBroadcastAddress = "255.255.255.255";

// The link library's USB notification thread.
void onUsbChange(void *user)
{
    if (auto *s = static_cast<PXXSeeker *>(user)) s->emitDeviceUSBListChanged();
}

// The UDP receive thread: every datagram goes through the frame parser, which puts
// the discovery answers into the library's table.
void onDatagram(const void *datagram, int length, void *) { PXX_broadcast_event_proc(datagram, length); }

// The inquiry thread, with the whole result table after each device found and once
// more, done, at the end.
void onInquiry(const comm_bt_inquiry_result_t *results, int count, int done, void *user)
{
    auto *s = static_cast<PXXSeeker *>(user);
    if (!s) return;
    BTDeviceList list;
    int n = results ? std::max(0, std::min(count, COMM_BT_INQUIRY_MAX)) : 0;
    for (int i = 0; i < n; ++i)
        list.append(qMakePair(field_text::read(results[i].name, sizeof results[i].name),
                              field_text::read(results[i].address, sizeof results[i].address)));
    // Emitted on the inquiry thread, so a receiver living on another thread gets a queued copy;
    // that needs the list type the constructor registers.
    emit s->discoveredBTDevices(list, done != 0);
}

} // namespace

PXXSeeker::PXXSeeker(InitFn init) : m_net_timer(new QTimer())
{
    qRegisterMetaType<BTDeviceList>("BTDeviceList");
    if (!init || init(nullptr, onUsbChange, this) != 0) {
        // A constructor that throws gets no destructor call, so the shutdown has to happen here.
        PXX_shut();
        throw std::runtime_error("PXX initialization failed!");
    }
}

PXXSeeker::~PXXSeeker()
{
    m_net_timer->stop();
    m_net_timer.reset();
    // Nothing may call back into the seeker once it is gone.
    PXX_comm_bt_discover_cancel();
    PXX_net_broadcast_deregister();
    PXX_shut();
}

void PXXSeeker::listUSBDevices(QStringList &devices) const
{
    devices.clear();
    // One flat block of fixed-size slots: place i starts at i * COMM_CONN_STRING_SIZE. The slot
    // limit is both given to the call and applied to the count it returns.
    std::vector<char> places(size_t(kUsbListMax) * COMM_CONN_STRING_SIZE, 0);
    int count = 0;
    if (PXX_list_usb_devices(places.data(), kUsbListMax, &count) != 0 || count <= 0) return;
    count = std::min(count, kUsbListMax);
    for (int i = 0; i < count; ++i)
        devices.append(field_text::read(places.data() + size_t(i) * COMM_CONN_STRING_SIZE, COMM_CONN_STRING_SIZE));
}

bool PXXSeeker::isBTAvailable() const { return comm_bt_is_available() != 0; }

void PXXSeeker::emitDeviceUSBListChanged() { emit deviceUSBListChanged(); }

// Whether the inquiry could start is not looked at: the end is reported either way.
void PXXSeeker::discoverBT() { PXX_comm_bt_discover(onInquiry, this); }

void PXXSeeker::cancelDiscoverBT() const { PXX_comm_bt_discover_cancel(); }

void PXXSeeker::discoverNet()
{
    // Connected once however often discovery is restarted; a second connection would run
    // updateNetList twice per timeout and halve the 8 s period.
    if (!m_timer_connected) {
        QObject::connect(m_net_timer.get(), &QTimer::timeout, this, &PXXSeeker::updateNetList);
        m_timer_connected = true;
    }
    m_net_timer->setInterval(kNetIntervalMs);
    PXX_net_broadcast_register(onDatagram, nullptr);
}

// Ends only the datagrams; the ticks go on until setEnabledNetTimer(false).
void PXXSeeker::cancelDiscoverNet() const { PXX_net_broadcast_deregister(); }

QString PXXSeeker::netDiscoveryProblem() const
{
    const int error = net_broadcast_listen_error();
    if (error == 0) return QString();
    if (error == EADDRINUSE)
        return tr("the UDP port %1 is held by another program (is a second console running on this computer?)")
            .arg(NET_BROADCAST_PORT);
    return tr("the UDP port %1 could not be opened (%2)")
        .arg(NET_BROADCAST_PORT)
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

void PXXSeeker::settingsChanged(QStringList) {}

void PXXSeeker::setEnabledNetTimer(bool status)
{
    if (status) m_net_timer->start();
    else m_net_timer->stop();
}

void PXXSeeker::updateNetList()
{
    ++m_ticks;
    PXX_broadcast_table table;
    std::memset(&table, 0, sizeof table);
    PXX_broadcast_list(&table);
    int count = table.count < 0 ? 0 : table.count > PXX_BROADCAST_LIST_MAX ? PXX_BROADCAST_LIST_MAX : table.count;
    QStringList list;
    for (int i = 0; i < count; ++i) {
        const PXX_broadcast_entry &e = table.entries[i];
        // The address is preferred, the text stands in when it is empty, and an entry with neither
        // is skipped, so the list can be shorter than count.
        if (e.address[0] != 0) list.append(field_text::read(e.address, sizeof e.address));
        else if (e.text[0] != 0) list.append(field_text::read(e.text, sizeof e.text));
    }
    // An empty table is not reported on ordinary ticks; the sixteenth tick reports its list even
    // when it is empty.
    if (count > 0) emit discoveredNetDevices(list);
    if (m_ticks >= kTicksPerBroadcast) {
        m_ticks = 0;
        emit discoveredNetDevices(list);
        // Emptied after the report and before the new broadcast, so the answers fill a fresh table
        // and an instrument that no longer answers drops out.
        PXX_net_broadcast_reset_list();
        PXX_send_broadcast_net_message(kBroadcastAddress, NET_BROADCAST_PORT);
    }
}
