/*
 * Wraps the P3 commands in Qt types for callers that want a plain success flag. Each method runs
 * one command on the bound connection, and all but the restart block until it is answered or times
 * out. Erasing, writing pages and programming the firmware are separate calls, so their sequence
 * is the caller's job.
 */
#include "device/p3_protocol.h"

#include "device/field_text.h"
#include "device/p3_comm.h"

#include <QByteArray>
#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace {

const int kWait = 1;

} // namespace

P3Protocol::P3Protocol() = default;
P3Protocol::~P3Protocol() = default;

// An empty string can mean a failed command or an empty version; use the overload with the bool to
// tell them apart.
QString P3Protocol::getFWVersion() const
{
    QString version;
    getFWVersion(version);
    return version;
}

bool P3Protocol::getFWVersion(QString &version) const
{
    // Cleared before the command, so a failure leaves an empty string rather than the previous
    // text.
    version.clear();
    char v[P3_FW_VERSION_LEN] = {0};
    if (P3_get_fw_version(connId(), v, kWait) != 0) return false;
    version = field_text::read(v, sizeof v);
    return true;
}

QString P3Protocol::getSerial() const
{
    QString serial;
    getSerial(serial);
    return serial;
}

bool P3Protocol::getSerial(QString &serial) const
{
    serial.clear();
    char s[P3_SERIAL_LEN + 1] = {0};
    if (P3_get_serial(connId(), s, kWait) != 0) return false;
    serial = field_text::read(s, P3_SERIAL_LEN);
    return true;
}

bool P3Protocol::setSerial(const QString &serial) const
{
    char s[P3_SERIAL_LEN] = {0};
    QByteArray utf8 = serial.toUtf8();
    // The limit of 8 counts UTF-8 bytes, not characters. Shorter text is padded with zeros, and
    // longer text is cut.
    std::memcpy(s, utf8.constData(), std::min<size_t>(sizeof s, size_t(utf8.size())));
    return P3_set_serial(connId(), s, kWait) == 0;
}

bool P3Protocol::getTime(QDateTime &time) const
{
    P3_time t{};
    if (P3_get_time(connId(), &t, kWait) != 0) return false;
    // Only date and time of day are replaced; the time zone setting of the caller's object stays.
    time.setDate(QDate(t.year, t.month, t.day));
    time.setTime(QTime(t.hour, t.minute, t.second, 0));
    return true;
}

bool P3Protocol::setTime(const QDateTime &time) const
{
    // Date and time are taken as displayed, with no zone conversion, and milliseconds are dropped.
    QDate d = time.date();
    QTime c = time.time();
    P3_time t{};
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.hour = c.hour();
    t.minute = c.minute();
    t.second = c.second();
    return P3_set_time(connId(), &t, kWait) == 0;
}

bool P3Protocol::getModelRev(Revision &rev) const
{
    uint32_t w = 0;
    if (P3_get_model_rev(connId(), &w, kWait) != 0) return false;
    rev.value = w;
    return true;
}

bool P3Protocol::setModelRev(const Revision &rev) const
{
    return P3_set_model_rev(connId(), rev.value, kWait) == 0;
}

bool P3Protocol::eraseExtFlash(int &pageSize) const
{
    int v = 0;
    if (P3_erase_ext_flash(connId(), &v, kWait) != 0) return false;
    pageSize = v;
    return true;
}

bool P3Protocol::readExtFlash(short page, unsigned char *buffer) const
{
    if (!buffer) return false;
    // Pages above 32767 arrive as negative shorts and the cast restores them: -1 addresses page
    // 65535.
    return P3_read_ext_flash(connId(), uint16_t(page), buffer, kWait) == 0;
}

bool P3Protocol::writeExtFlash(short page, const unsigned char *data, unsigned int length) const
{
    return P3_write_ext_flash(connId(), uint16_t(page), data, length, kWait) == 0;
}

bool P3Protocol::flashFW(bool scrambled, unsigned int checksum, int *result, std::atomic<unsigned> *request) const
{
    // The caller's atomic is registered for this one command and deregistered right after it, so
    // no pointer to it is kept for later commands.
    PXX_tell_cmd_tokens(request);
    const int r = P3_flash_FW(connId(), scrambled ? 1 : 0, checksum, kWait);
    PXX_tell_cmd_tokens(nullptr);
    // The raw code lets the caller separate a refusal (1) from a missing reply (255) or a write
    // failure (-1).
    if (result) *result = r;
    return r == 0;
}

// flashFW blocks its own thread while it waits, so this has to be called from another one.
bool P3Protocol::giveUpFlashFW(unsigned request) const { return PXX_give_up_cmd(connId(), request) == 0; }

// True means the request was written, not that the instrument has restarted.
bool P3Protocol::restart() const { return P3_restart(connId()) == 0; }
