#include "device/p19_protocol.h"

P19Protocol::P19Protocol() = default;
P19Protocol::~P19Protocol() = default;

bool P19Protocol::receiveData(QVariant &data)
{
    if (!data.canConvert<P8_status_info>()) return false;
    const bool connected = data.value<P8_status_info>().state != 0;
    if (connected == m_probe_connected) return true;
    m_probe_connected = connected;
    emit probeConnectionChanged(connected);
    return true;
}
