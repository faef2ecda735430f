/*
 * Turns the instrument's new-status events into signals for the receivers. receiveData sets a
 * shared flag and emits readStatus; the worker clears the flag, reads the status and fetches what
 * its counters say has grown. Its results come back queued and pass through hold, which keeps
 * their order and delays them while a command waits. The synchronous methods talk to the
 * instrument from the caller's thread, under the same mutex as the worker. bind must run first, as
 * it creates the worker and makes the connections.
 */
#include "device/p10_protocol.h"

#include "device/pxx_wait.h"

#include <QThread>
#include <QVector>

#include <cstring>

namespace {

const int kWait = 1;
// As large as the instrument reads at once: over a radio line every chunk costs
// a round trip.
const unsigned kSpectrumChunk = P8_READ_CHUNK_MAX;
const int kSpectrumTimeout = 1000;
const int kSpectrumKinds[] = {P10Protocol::SpecSecLin, P10Protocol::SpecSecRaw, P10Protocol::SpecStab};

// A queued connection copies its arguments by metatype, so the types that pass between worker and
// protocol must be known to Qt before the first signal is queued. Registering a type again is
// harmless.
void registerTypes()
{
    Spectrum::metaTypeId();
    qRegisterMetaType<P10_status>("P10_status");
    qRegisterMetaType<P10_stab_log_entry>("P10_stab_log_entry");
    qRegisterMetaType<uint32_t>("uint32_t");
}

} // namespace

namespace device_detail {

// The status read here is the baseline for readStatus, so counts reached earlier are not reported
// as news. It runs on the caller's thread, before the worker is moved.
P10AsyncHandler::P10AsyncHandler(int connId, std::shared_ptr<std::recursive_mutex> mutex,
                                 std::shared_ptr<std::atomic<bool>> asked, std::shared_ptr<std::atomic<int>> needed)
    : m_conn(connId), m_mutex(std::move(mutex)), m_asked(std::move(asked)), m_needed(std::move(needed))
{
    std::memset(&m_status, 0, sizeof m_status);
    std::lock_guard<std::recursive_mutex> g(*m_mutex);
    P10_read_status(m_conn, &m_status, kWait);
}

P10AsyncHandler::~P10AsyncHandler() = default;

// The flag is cleared before the status is read: cleared afterwards, an announcement arriving
// between the two would find it still set, emit nothing and be lost. The mutex is taken anew for
// the status, each spectrum and the log, so other commands can get in between.
void P10AsyncHandler::readStatus()
{
    // A status announced from now on asks for another pass.
    if (m_asked) m_asked->store(false);
    P10_status status;
    std::memset(&status, 0, sizeof status);
    {
        std::lock_guard<std::recursive_mutex> g(*m_mutex);
        // m_status stays as it was, so the next pass still sees the same growth.
        if (P10_read_status(m_conn, &status, kWait) != 0) return;
    }
    if (status.spect_cnt > m_status.spect_cnt) {
        // Loaded once, so a change made during the pass counts from the next one. With needed = 4
        // the first round reads SpecStab, the second SpecSecLin and SpecSecRaw.
        const int needed = m_needed ? m_needed->load() : P10Protocol::kAllSpectra;
        for (bool first : {true, false}) {
            for (int kind : kSpectrumKinds) {
                if (((needed & kind) != 0) != first) continue;
                // A second announced meanwhile: the line is slower than the seconds.
                if (!first && m_asked && m_asked->load()) break;
                if (auto s = readSpectrum(kind)) emitSpectrum(kind, s);
            }
        }
    }
    if (status.stab_log_cnt > m_status.stab_log_cnt) {
        std::lock_guard<std::recursive_mutex> g(*m_mutex);
        uint32_t busy = 0, count = 0, head = 0, oldest = 0;
        P10_stab_log_info(m_conn, &busy, &count, &head, &oldest, kWait);
        P10_stab_log_entry entry;
        std::memset(&entry, 0, sizeof entry);
        // The log may have grown by several entries, say from 5 to 8; one entry is read and
        // announced, at the slot worked out from the newest counter.
        if (P10_stab_log_read(m_conn, 0, P10_stab_log_slot(status.stab_log_cnt, count), &entry, kWait) == 0)
            emit stabEntryAdded(entry);
    }
    // Only a published status becomes the reference, so counters that grew without
    // the status counter are announced again at the next pass.
    if (status.status_cnt > m_status.status_cnt) {
        emit statusChanged(status);
        m_status = status;
    }
}

void P10AsyncHandler::stabLogRead(uint32_t index, uint32_t base)
{
    std::lock_guard<std::recursive_mutex> g(*m_mutex);
    uint32_t busy = 0, count = 0, head = 0, oldest = 0;
    P10_stab_log_info(m_conn, &busy, &count, &head, &oldest, kWait);
    // A busy log gives no signal at all, while a failed read still answers, with an entry that is
    // zero except for its id.
    if (busy) return;
    P10_stab_log_entry entry;
    std::memset(&entry, 0, sizeof entry);
    if (P10_stab_log_read(m_conn, index, base, &entry, kWait) != 0) {
        uint32_t id = entry.id;
        std::memset(&entry, 0, sizeof entry);
        entry.id = id;
    }
    emit stabLogEntry(entry);
}

void P10AsyncHandler::emitSpectrum(int kind, const std::shared_ptr<Spectrum> &s)
{
    if (kind == P10Protocol::SpecSecLin)
        emit spectrumSecLin(s);
    else if (kind == P10Protocol::SpecSecRaw)
        emit spectrumSecRaw(s);
    else
        emit spectrumStab(s);
}

// Returns null when the file cannot be read or decoded; the pass then goes on to the next kind
// without a signal. The mutex covers the transfer, not the decoding.
std::shared_ptr<Spectrum> P10AsyncHandler::readSpectrum(int kind)
{
    QString path = P10Protocol::getFilePath(P10Protocol::DeviceFilePaths(kind));
    if (path.isEmpty()) return nullptr;
    const unsigned size = kind == P10Protocol::SpecSecLin ? 1056 : 2080;
    uint8_t file[2080];
    unsigned got = 0;
    {
        QByteArray name = path.toUtf8();
        std::lock_guard<std::recursive_mutex> g(*m_mutex);
        if (P8_file_read(m_conn, name.constData(), file, size, 0, 0, kSpectrumChunk, &got, kSpectrumTimeout,
                         kWait) != 0)
            return nullptr;
    }
    P10_spect_header h;
    uint32_t counts[1024];
    int n = P10_decode_spectrum(file, got, &h, counts, 1024);
    if (n < 0) return nullptr;
    QVector<int> data(n);
    for (int i = 0; i < n; ++i) data[i] = int(counts[i]);
    return std::make_shared<P10Spectrum>(data, h.live_time, h.real_time, h.total, h.sequence, float(h.fwhm),
                                         h.pileup,
                                         QString::fromLatin1(kind == P10Protocol::SpecStab
                                                                 ? P10Spectrum::KindStabilization
                                                                 : P10Spectrum::KindSecond));
}

} // namespace device_detail

P10Protocol::P10Protocol() { registerTypes(); }

P10Protocol::~P10Protocol() = default;

void P10Protocol::bind(int connId, QThread *thread)
{
    P8Protocol::bind(connId, thread);
    if (!thread) return;
    auto *worker = new device_detail::P10AsyncHandler(connId, sharedMutex(), m_status_asked, m_needed);
    worker->moveToThread(thread);
    // Destroyed with the device's thread object.
    worker->setParent(thread);
    m_worker = worker;
    // QOverload<> picks the signal without arguments, since readStatus(P10_status &) shares its
    // name.
    connect(this, QOverload<>::of(&P10Protocol::readStatus), worker, &device_detail::P10AsyncHandler::readStatus,
            Qt::QueuedConnection);
    connect(this, &P10Protocol::stabLogEntryRead, worker, &device_detail::P10AsyncHandler::stabLogRead,
            Qt::QueuedConnection);
    using W = device_detail::P10AsyncHandler;
    using SpectrumSignal = void (P10Protocol::*)(std::shared_ptr<Spectrum>);
    // Makes one slot per spectrum signal. The inner lambda copies the shared pointer, so the
    // spectrum stays alive while its delivery is held back.
    const auto spectra = [this](SpectrumSignal s) {
        return [this, s](std::shared_ptr<Spectrum> spectrum) { hold([=] { emit(this->*s)(spectrum); }); };
    };
    connect(worker, &W::spectrumSecLin, this, spectra(&P10Protocol::spectrumSecLin), Qt::QueuedConnection);
    connect(worker, &W::spectrumSecRaw, this, spectra(&P10Protocol::spectrumSecRaw), Qt::QueuedConnection);
    connect(worker, &W::spectrumStab, this, spectra(&P10Protocol::spectrumStab), Qt::QueuedConnection);
    connect(
        worker, &W::statusChanged, this, [this](P10_status s) { hold([=] { emit statusChanged(s); }); },
        Qt::QueuedConnection);
    connect(
        worker, &W::stabEntryAdded, this, [this](P10_stab_log_entry e) { hold([=] { emit stabEntryAdded(e); }); },
        Qt::QueuedConnection);
    connect(
        worker, &W::stabLogEntry, this, [this](P10_stab_log_entry e) { hold([=] { emit stabLogEntry(e); }); },
        Qt::QueuedConnection);
}

void P10Protocol::hold(std::function<void()> result)
{
    // Even a result that could go out at once joins the queue, so it cannot overtake earlier ones
    // still held.
    m_results.push_back(std::move(result));
    handOnResults();
}

void P10Protocol::handOnResults()
{
    QPointer<P10Protocol> self(this);
    while (!m_results.empty()) {
        if (PXXWait::idleLoopActive()) {
            // The rest stays queued. The method is called back by name, hence Q_INVOKABLE; a call
            // that finds the queue empty does nothing.
            PXXWait::callWhenDone(this, "handOnResults");
            return;
        }
        // Taken off the queue before it runs: a receiver that starts an event loop can bring
        // handOnResults in again, and that inner call must find the next result, not this one. The
        // local also outlives this object if the receiver deletes it, and then m_results must not
        // be touched again.
        const std::function<void()> result = std::move(m_results.front());
        m_results.pop_front();
        result();
        if (!self) return;
    }
}

void P10Protocol::unbind()
{
    P8Protocol::unbind();
    m_worker = nullptr;
}

// Bits outside the three spectra are dropped: 12 (SpecStab with StatusFile) is stored as 4.
void P10Protocol::setSpectraNeeded(int kinds) { m_needed->store(kinds & kAllSpectra); }

bool P10Protocol::receiveData(QVariant &data)
{
    if (!data.canConvert<P8_status_info>()) return false;
    P8_status_info info = data.value<P8_status_info>();
    // Just the announcement that finds the flag clear emits: three arriving before the worker
    // begins its pass give one readStatus.
    if (info.state == P8_STATE_GONE)
        disconnectDevice();
    else if (info.state == P8_STATE_NEW_STATUS && !m_status_asked->exchange(true))
        emit readStatus();
    return true;
}

bool P10Protocol::getParams(P10_params &params) const
{
    std::lock_guard<std::recursive_mutex> g(mutex());
    return P10_read_params(connId(), &params, kWait) == 0;
}

bool P10Protocol::setParams(const P10_params &params) const
{
    std::lock_guard<std::recursive_mutex> g(mutex());
    return P10_write_params(connId(), &params, kWait) == 0;
}

bool P10Protocol::getMCAParams(P10_mca_params &mca) const
{
    std::lock_guard<std::recursive_mutex> g(mutex());
    return P10_read_mca_params(connId(), &mca, kWait) == 0;
}

bool P10Protocol::setMCAParams(const P10_mca_params &mca) const
{
    std::lock_guard<std::recursive_mutex> g(mutex());
    return P10_write_mca_params(connId(), &mca, kWait) == 0;
}

bool P10Protocol::getStab(StabState &state) const
{
    uint32_t v = 0;
    std::lock_guard<std::recursive_mutex> g(mutex());
    if (P10_get_stab(connId(), &v, kWait) != 0) return false;
    state = StabState(v);
    return true;
}

bool P10Protocol::setStab(StabState state) const
{
    std::lock_guard<std::recursive_mutex> g(mutex());
    return P10_set_stab(connId(), uint32_t(state), kWait) == 0;
}

bool P10Protocol::getStatus(P10_status &status) { return readStatus(status); }

// Does not touch the worker's reference status, so a change read here is still announced by the
// worker.
bool P10Protocol::readStatus(P10_status &status) const
{
    std::lock_guard<std::recursive_mutex> g(mutex());
    return P10_read_status(connId(), &status, kWait) == 0;
}

bool P10Protocol::stabLogClear() const
{
    std::lock_guard<std::recursive_mutex> g(mutex());
    return P10_stab_log_clear(connId(), kWait) == 0;
}

bool P10Protocol::stabLogInfo(unsigned int &busy, unsigned int &count, unsigned int &head,
                              unsigned int &oldestId) const
{
    uint32_t b = 0, c = 0, h = 0, o = 0;
    std::lock_guard<std::recursive_mutex> g(mutex());
    int r = P10_stab_log_info(connId(), &b, &c, &h, &o, kWait);
    // Written even when the call failed, so the four values mean something only with a true
    // result.
    busy = b;
    count = c;
    head = h;
    oldestId = o;
    return r == 0;
}

bool P10Protocol::stabLogRead(unsigned int index, unsigned int base, P10_stab_log_entry &entry) const
{
    std::memset(&entry, 0, sizeof entry);
    std::lock_guard<std::recursive_mutex> g(mutex());
    return P10_stab_log_read(connId(), index, base, &entry, kWait) == 0;
}

// True says the request was queued, not that an entry will come: the worker stays silent while the
// log is busy.
bool P10Protocol::stabLogRead(unsigned int index, unsigned int base) const
{
    if (!m_worker) return false;
    emit const_cast<P10Protocol *>(this)->stabLogEntryRead(index, base);
    return true;
}

// Works on copies, so the four in/out values change together or not at all; *held is set to false
// even without a result.
bool P10Protocol::energyCalib(float wantA, float wantB, float foundA, float foundB, float exponent, unsigned short &hv,
                              short &offset, short &gain, int &hvChanged, bool *held) const
{
    uint16_t h = hv;
    int16_t o = offset, g = gain;
    int c = hvChanged;
    int out = 0;
    if (held) *held = false;
    if (P10_energy_calib_held(wantA, wantB, foundA, foundB, exponent, &h, &o, &g, &c, &out) != 0) return false;
    if (held) *held = out != 0;
    hv = h;
    offset = o;
    gain = g;
    hvChanged = c;
    return true;
}

// Tested from the lowest bit up: 6 (SpecSecRaw with SpecStab) gives the file of SpecSecRaw.
QString P10Protocol::getFilePath(DeviceFilePaths kind)
{
    const int k = int(kind);
    if (k & SpecSecLin) return QStringLiteral(P10_FILE_SPEC_SEC512);
    if (k & SpecSecRaw) return QStringLiteral(P10_FILE_SPEC_SEC1024);
    if (k & SpecStab) return QStringLiteral(P10_FILE_SPEC_STAB512);
    if (k & StatusFile) return QStringLiteral(P10_FILE_STATUS);
    return QString();
}

bool P10Protocol::isLogEntryValid(const P10_stab_log_entry &entry)
{
    const int8_t *b = reinterpret_cast<const int8_t *>(&entry);
    uint32_t sum = 0;
    // Bytes are added as signed numbers modulo 2^32, so 0xFF counts as -1, and the id's own bytes
    // are part of the sum.
    for (size_t i = 0; i < sizeof entry; ++i) sum += uint32_t(int32_t(b[i]));
    return sum != entry.id;
}
