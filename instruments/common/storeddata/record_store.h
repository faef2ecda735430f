#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_RECORD_STORE_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_RECORD_STORE_H

// What a stored-data page needs of its instrument's record store, as four
// functions the page fills from its protocol (RecordStore::of does it for every
// handheld generation):
//
//   download(kind, id, count, &items, buf, capacity, &bytes)
//       one stored-record transfer (txBuffDownload with option 0 and the two
//       further words 0): true only when every chunk arrived and fit into the
//       capacity; items is what the instrument announced, bytes what arrived.
//   remove(list, id, all, purge)
//       deleteRecord; true when the instrument accepted.
//   connectProgress(receiver, fn)
//       connects the instrument's progress events (kind, progress, flag) to fn
//       for as long as the returned connection is kept; empty when the
//       generation has none.
//   online()
//       false once the line to the instrument is gone.
//   line
//       the protocol object the calls go through, whose line tells how its
//       commands were answered and is asked once where a run's last one was
//       not (storeddata::Silence); may be null.
//
// A page with two lists per record (one deletion followed by another) wraps
// remove() itself.

#include "device/protocol.h"
#include "link/comm.h"
#include "link/pxx_comm.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>

namespace storeddata {

struct RecordStore {
    typedef std::function<bool(int kind, int id, int count, int *items, char *buf, int capacity, int *bytes)> Download;
    typedef std::function<bool(int list, int id, int all, int purge)> Remove;
    typedef std::function<void(quint32 kind, quint32 progress, quint32 flag)> ProgressFn;
    typedef std::function<QMetaObject::Connection(QObject *receiver, ProgressFn fn)> ConnectProgress;

    Download download;
    Remove remove;
    ConnectProgress connectProgress;
    std::function<bool()> online;
    std::shared_ptr<const Protocol> line;

    // The store of a handheld protocol object (P11Protocol, P12Protocol, ...).
    template <class P>
    static RecordStore of(const std::shared_ptr<P> &protocol);
    // online() of any protocol object: bound and its line connected.
    template <class P>
    static std::function<bool()> onlineOf(const std::shared_ptr<P> &protocol)
    {
        return [protocol] { return protocol && protocol->online(); };
    }
};

template <class P, class = void>
struct HasProgressSignal : std::false_type {};
template <class P>
struct HasProgressSignal<P, std::void_t<decltype(&P::progressData)>> : std::true_type {};

template <class P>
RecordStore RecordStore::of(const std::shared_ptr<P> &protocol)
{
    RecordStore s;
    s.download = [protocol](int kind, int id, int count, int *items, char *buf, int capacity, int *bytes) {
        return protocol->txBuffDownload(kind, 0, id, count, 0, 0, items, nullptr, nullptr, buf, capacity, bytes);
    };
    s.remove = [protocol](int list, int id, int all, int purge) { return protocol->deleteRecord(list, id, all, purge); };
    s.online = onlineOf(protocol);
    s.line = protocol;
    if constexpr (storeddata::HasProgressSignal<P>::value) {
        s.connectProgress = [protocol](QObject *receiver, ProgressFn fn) {
            return QObject::connect(protocol.get(), &P::progressData, receiver, [fn](auto record) {
                if (record) fn(record->kind, record->progress, record->flag);
            });
        };
    }
    return s;
}

} // namespace storeddata

#endif
