#ifndef ORVANE_DEVICE_PROTOCOL_H
#define ORVANE_DEVICE_PROTOCOL_H

#include "link/pxx_comm.h"

#include <QMetaType>
#include <QObject>
#include <QVariant>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

class QThread;

// Base of every generation's protocol class. A protocol wraps one command set for
// one connection: its command methods run the generation's command functions on
// the bound connection id (GUI thread, waiting for the reply), and a generation
// whose instruments send events turns the records that reach the device into
// typed signals.
//
// A generation with events derives like this:
//
//   struct P5_live_meas_data { ... };                  // packed, static_assert'ed
//   Q_DECLARE_METATYPE(std::shared_ptr<P5_live_meas_data>)
//
//   class P5Protocol : public Protocol {
//       Q_OBJECT
//   public:
//       P5Protocol() { registerRecordType<P5_live_meas_data>("std::shared_ptr<P5_live_meas_data>"); }
//       int type() const override { return 5; }
//       void bind(int connId, QThread *thread) override {
//           Protocol::bind(connId, thread);             // first
//           hookEvent(9302, onLiveMeas);                // then the event codes, in order
//       }
//   public slots:
//       bool receiveData(QVariant &data) override {
//           if (auto r = recordOf<P5_live_meas_data>(data)) { emit liveMeasData(r); return true; }
//           return false;
//       }
//   signals:
//       void liveMeasData(std::shared_ptr<P5_live_meas_data> data);
//   private:
//       static int onLiveMeas(int conn, PXX_context *, const PXX_frame *f, void *user) {
//           postRecord(user, 5, recordFromFrame<P5_live_meas_data>(conn, f, "P5"));  // connection thread
//           return 0;
//       }
//   };
//
// Receivers of the typed signals run on the GUI thread, in arrival order.
class Protocol : public QObject {
    Q_OBJECT
public:
    Protocol();
    ~Protocol() override;

    // Binds the object to a connection; an override calls this first, then hooks
    // its event codes. The device thread is where workers may live (null: none).
    virtual void bind(int connId, QThread *deviceThread);
    // Releases the binding; event hooks end with the connection.
    virtual void unbind();
    // The generation's protocol type code (P1 1, P2 2, P3 3, ...).
    virtual int type() const = 0;

    bool isBound() const { return connId() != -1; }
    int connId() const { return m_conn_id.load(); }
    // Bound and its line still connected: false as soon as the link saw the line
    // end, before the device's report of it reaches the GUI thread.
    bool online() const;
    // Closes the bound connection; the device unbinds every protocol afterwards.
    bool disconnectDevice();

    // How the line answered the commands this thread sent on a connection: how many
    // it sent, and how many of the last ones in a row went unanswered (a time-out, or a
    // line that took no bytes) rather than answered with a reply, a refusal or a
    // status; the frame layer's exchanges that put the line back in step count as
    // commands. A call that failed tells so from whether `sent` moved and what the
    // last said. kSilentInRow in a row (a request and the exchange after it) is a
    // silent line; one, followed by an answer, a failed command on a live line.
    struct Answers {
        static const int kSilentInRow = PXX_SILENT_IN_ROW;
        unsigned sent = 0;
        int unansweredInRow = 0;
        bool lastUnanswered = false;
        // The last request got no answer of its own, though the line may have
        // answered the exchange after it (PXX_last_request_unanswered).
        bool requestUnanswered = false;
        // The last request was refused by the instrument (PXX_last_request_refused).
        bool requestRefused = false;
        bool silent() const { return unansweredInRow >= kSilentInRow; }
    };
    Answers answers() const { return answersOn(connId()); }
    // Asks the line once whether it answers, with the frame layer's exchange that
    // puts it back in step (PXX_ask_line): true when it answered. Counts in answers().
    bool askLine() const;
    static Answers answersOn(int connId);

public slots:
    // Offered every event record on the GUI thread, in arrival order; an override
    // emits its typed signal for a record of its own and returns true.
    virtual bool receiveData(QVariant &data);

signals:
    void bindStateChanged(bool is_bound);

protected:
    // Registers an event handler for `code` on the bound connection.
    bool hookEvent(int code, PXX_async_handler handler) const;

    // For event handlers (connection thread): posts a record to the device that
    // the handler was given as user data. A null record posts nothing.
    static void postToDevice(void *user, int protocolType, const QVariant &data);
    template <class T>
    static void postRecord(void *user, int protocolType, const std::shared_ptr<T> &record)
    {
        if (record) postToDevice(user, protocolType, QVariant::fromValue(record));
    }

    // For event handlers: a new zero-filled T holding the first sizeof(T) bytes of
    // the frame's payload; null (and a log line) when the payload is shorter.
    template <class T>
    static std::shared_ptr<T> recordFromFrame(int conn, const PXX_frame *frame, const char *module)
    {
        static_assert(std::is_trivially_copyable<T>::value, "records are plain images");
        return std::static_pointer_cast<T>(copyPayload(conn, frame, sizeof(T), module, &makeRecord<T>));
    }

    // For receiveData: the record when the variant holds a shared pointer to T (or
    // one that converts to it), else null.
    template <class T>
    static std::shared_ptr<T> recordOf(const QVariant &data)
    {
        if (!data.canConvert<std::shared_ptr<T>>()) return nullptr;
        return data.value<std::shared_ptr<T>>();
    }

    // Registers std::shared_ptr<T> as a meta type under `name` (constructors call
    // it for every record type they emit).
    template <class T>
    static int registerRecordType(const char *name)
    {
        return qRegisterMetaType<std::shared_ptr<T>>(name);
    }

private:
    template <class T>
    static std::shared_ptr<void> makeRecord()
    {
        T *r = new (std::nothrow) T;
        if (!r) return nullptr;
        std::memset(static_cast<void *>(r), 0, sizeof(T));
        return std::shared_ptr<T>(r);
    }
    static std::shared_ptr<void> copyPayload(int conn, const PXX_frame *frame, size_t size, const char *module,
                                             std::shared_ptr<void> (*make)());

    std::atomic<int> m_conn_id{-1};
};

#endif
