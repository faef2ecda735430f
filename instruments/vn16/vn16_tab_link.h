/*
 * Lets callers work with one set of record types while a template class talks to the actual
 * protocol object. Reads pass through the private read(), which has the protocol fill its own
 * record and copies the bytes out; the table upload copies the other way. Commands are forwarded
 * directly, and without a protocol object they return false. Signals are wired by connectLive and
 * connectCsStab, whose returned connections the caller keeps in order to end them.
 */
#ifndef ORVANE_INSTRUMENTS_VN16_VN16_TAB_LINK_H
#define ORVANE_INSTRUMENTS_VN16_VN16_TAB_LINK_H

// What the VN-16 and VN-17 tabs and their dialogs ask of their generation
// protocol (P15Protocol, P24Protocol), over the P15 records: the P24 records
// derive from them with the same layouts. The tab and the dialogs hold a
// VN16Link; VN16LinkOf<P, R> forwards to protocol P over its records R
// (protocols_detail::P15Records, P24Records).

#include "protocols/p15_records.h"

#include <QObject>

#include <cstring>

#include <functional>
#include <memory>

class Spectrum;

namespace instruments_detail {

// The methods are const because they leave the link itself unchanged, though many change the
// instrument's state. That lets a dialog hold a const reference and still start and stop runs.
class VN16Link {
public:
    virtual ~VN16Link() = default;

    // The protocol object whose signals the tab follows.
    virtual QObject *object() const = 0;

    // These four reads overwrite their argument even when they fail, so a caller that wants to
    // keep its old values must read into a separate record.
    virtual bool getParams(P15_params &p) const = 0;
    virtual bool getVersions(P15_versions &v) const = 0;
    virtual bool getStatus(P15_status_data &s) const = 0;
    virtual bool getMemoryUsage(P15_memory_usage &m) const = 0;
    // True with status 0 only: silence and a refusal both fail.
    virtual bool readMethodNames(P15_calibration_method_name &n) const = 0;
    virtual bool setEventFilter(int filter) const = 0;
    virtual bool recordSurvey(int on) const = 0;
    virtual bool startAssay(int autoStore) const = 0;
    virtual bool stopAssay() const = 0;
    virtual bool storeAssay() const = 0;
    virtual bool requestAssayResult() const = 0;
    virtual bool startIdent(int v) const = 0;
    virtual bool stopIdent() const = 0;
    virtual bool stopAccumulatedSpectrum() const = 0;
    virtual bool setBgStab(int on) const = 0;
    // Fails on silence, a refusal and a non-zero status.
    virtual bool deleteRecord(int list, int id, int all, int purge) const = 0;
    virtual bool store1sSpect(int mode) const = 0;
    // `answered` tells a refusal (true) from a request nobody answered (false).
    virtual bool uploadEffiLookupTable(P15_effi_lookup_table &t, bool &answered) const = 0;
    virtual bool startCsStab() const = 0;
    virtual bool stopCsStab() const = 0;

    // The live signals, each bound to `context` (disconnected with it).
    struct Handlers {
        // Set every member before calling connectLive: it wires all eight, and calling an empty
        // std::function throws std::bad_function_call.
        std::function<void(std::shared_ptr<Spectrum>)> spectrum, accumulated, assay, ident;
        std::function<void(const P15_total_data &)> total;
        std::function<void(const P15_status_data &)> status;
        std::function<void(const P15_assay_results &)> assayResults;
        std::function<void(const P15_identify_results &)> identifyResults;
    };
    // Each call adds a new set of connections, so a caller that connects again must first
    // disconnect the earlier list or its handlers run twice.
    virtual QList<QMetaObject::Connection> connectLive(QObject *context, const Handlers &h) const = 0;
    // The Cs-137 stabilisation's spectra and its result event.
    virtual QList<QMetaObject::Connection> connectCsStab(QObject *context,
                                                         const std::function<void(std::shared_ptr<Spectrum>)> &spectrum,
                                                         const std::function<void(int)> &result) const = 0;
};

template <class P, class R>
class VN16LinkOf : public VN16Link {
public:
    // Shares ownership, so the protocol lives at least as long as the link. A null pointer is
    // accepted: object() then returns null, requests fail and the connect methods return empty
    // lists.
    explicit VN16LinkOf(std::shared_ptr<P> p) : m_p(std::move(p)) {}

    QObject *object() const override { return m_p.get(); }

    bool getParams(P15_params &p) const override
    {
        // The lambda receives the generation's own record type, which is what P's method expects.
        // It isn't run when there is no protocol, since read() returns before calling it.
        return read<typename R::params>(p, [&](auto &r) { return m_p->getParams(r); });
    }
    bool getVersions(P15_versions &v) const override
    {
        return read<typename R::versions>(v, [&](auto &r) { return m_p->getVersions(r); });
    }
    bool getStatus(P15_status_data &s) const override
    {
        return read<typename R::status>(s, [&](auto &r) { return m_p->getStatus(r); });
    }
    bool getMemoryUsage(P15_memory_usage &m) const override
    {
        return read<typename R::memory_usage>(m, [&](auto &r) { return m_p->getMemoryUsage(r); });
    }
    bool readMethodNames(P15_calibration_method_name &n) const override
    {
        // Starts at -1 so that a status the protocol never sets can't pass for success. If the
        // call succeeds with status 2, the names are copied into n but the result is still false.
        int status = -1;
        return read<typename R::calibration_method_name>(
                   n, [&](auto &r) { return m_p->getCalibrationMethodNames(r, status); }) &&
               status == 0;
    }
    bool setEventFilter(int f) const override { return m_p && m_p->setEventFilter(f); }
    bool recordSurvey(int on) const override { return m_p && m_p->recordSurvey(on); }
    bool startAssay(int autoStore) const override { return m_p && m_p->startAssay(autoStore); }
    bool stopAssay() const override { return m_p && m_p->stopAssay(); }
    bool storeAssay() const override { return m_p && m_p->storeAssay(); }
    bool requestAssayResult() const override { return m_p && m_p->requestAssayResult(); }
    bool startIdent(int v) const override { return m_p && m_p->startIdent(v); }
    bool stopIdent() const override { return m_p && m_p->stopIdent(); }
    bool stopAccumulatedSpectrum() const override { return m_p && m_p->stopAccumulatedSpectrum(); }
    bool setBgStab(int on) const override { return m_p && m_p->setBgStab(on); }
    bool deleteRecord(int list, int id, int all, int purge) const override
    {
        return m_p && m_p->deleteRecordChecked(list, id, all, purge);
    }
    bool store1sSpect(int mode) const override { return m_p && m_p->store1sSpect(mode); }
    bool uploadEffiLookupTable(P15_effi_lookup_table &t, bool &answered) const override
    {
        typename R::effi_lookup_table table;
        // Compares sizes only; that the fields also sit in the same order is a rule the record
        // definitions must keep.
        static_assert(sizeof table == sizeof t, "the generations' records share their layouts");
        // The protocol works on this local copy, so nothing it changes there gets back to t.
        std::memcpy(&table, &t, sizeof table);
        int status = -1;
        const bool ok = m_p && m_p->uploadEffiLookupTable(&table, &status);
        // status stays at -1 unless the protocol sets it. A failed call that leaves -1 gives
        // answered = false; a failed call with status 1 gives true.
        answered = ok || status >= 0;
        return ok;
    }
    bool startCsStab() const override { return m_p && m_p->startCsStab(); }
    bool stopCsStab() const override { return m_p && m_p->stopCsStab(); }

    QList<QMetaObject::Connection> connectLive(QObject *c, const Handlers &h) const override
    {
        QList<QMetaObject::Connection> out;
        if (!m_p) return out;
        P *p = m_p.get();
        // The four spectrum handlers are connected as they are, without a null test, so they must
        // check the pointer themselves, as VN16StabDialog::spectrumData does.
        out << QObject::connect(p, &P::spectrumData, c, h.spectrum)
            << QObject::connect(p, &P::accumulatedSpectrumData, c, h.accumulated)
            << QObject::connect(p, &P::assaySpectrumData, c, h.assay)
            << QObject::connect(p, &P::identSpectrumData, c, h.ident)
            << QObject::connect(p, &P::totalData, c,
                                [f = h.total](auto r) {
                                    if (r) f(*r);
                                })
            << QObject::connect(p, &P::statusData, c,
                                [f = h.status](auto r) {
                                    if (r) f(*r);
                                })
            << QObject::connect(p, &P::assayResultsData, c,
                                [f = h.assayResults](auto r) {
                                    if (r) f(*r);
                                })
            << QObject::connect(p, &P::identifyResultsData, c, [f = h.identifyResults](auto r) {
                   if (r) f(*r);
               });
        return out;
    }
    QList<QMetaObject::Connection> connectCsStab(QObject *c, const std::function<void(std::shared_ptr<Spectrum>)> &s,
                                                 const std::function<void(int)> &result) const override
    {
        QList<QMetaObject::Connection> out;
        if (!m_p) return out;
        // Both handlers get the signal's arguments unfiltered: a null spectrum or an unknown
        // status reaches the caller.
        out << QObject::connect(m_p.get(), &P::csStabSpectrumData, c, s)
            << QObject::connect(m_p.get(), &P::csStabResultsData, c, result);
        return out;
    }

    const std::shared_ptr<P> &protocol() const { return m_p; }

private:
    // The generation's own record of the same layout, copied out whole; zeros when
    // the read fails.
    template <class Record, class Base, class Read>
    bool read(Base &out, Read fn) const
    {
        // Record is named by the caller, while Base and Read are deduced. The whole-record memcpy
        // below relies on this size check.
        static_assert(sizeof(Record) == sizeof(Base), "the generations' records share their layouts");
        // Cleared before the null test, so that every failing path hands back zeros and not the
        // caller's old contents.
        std::memset(&out, 0, sizeof out);
        if (!m_p) return false;
        Record r;
        // Fields the protocol leaves unfilled then reach the caller as zeros, not as stack
        // contents.
        std::memset(&r, 0, sizeof r);
        const bool ok = fn(r);
        // Copied on success only, so a record half filled by a failed read stays in r.
        if (ok) std::memcpy(&out, &r, sizeof out);
        return ok;
    }

    std::shared_ptr<P> m_p;
};

} // namespace instruments_detail

#endif
