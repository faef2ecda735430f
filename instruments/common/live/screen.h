#ifndef ORVANE_INSTRUMENTS_COMMON_LIVE_SCREEN_H
#define ORVANE_INSTRUMENTS_COMMON_LIVE_SCREEN_H

// The "Live screen" page of the handheld tabs (HZ-8, PL-2, VN-8 Mk2): the
// instrument's display, fetched on "Refresh" or on a timer the refresh choice sets
// while the page is in front, and five keys that press the instrument's own; a key
// pressed on the instrument lights its button for a moment (LiveKeyPad).
//
// A family's page builds its form (comboBox, label, button_refresh and the five
// button_<key>) and calls start() with what differs:
//
//     ui->setupUi(this);
//     LiveScreenPage::Style style;
//     style.intervals = {500, 1000, 2000};
//     start(style, [p] { return live::downloadScreen(*p); }, [p](int code) { p->emulateKey(code); });
//     followKeys(p.get(), &P12Protocol::keyboardData);

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QTabWidget;
class QTimer;

namespace live {

class LiveKeyPad;

class LiveScreenPage : public QWidget {
    Q_OBJECT
public:
    struct Style {
        // The refresh choices after "No automatic refresh", in ms.
        QVector<int> intervals;
        // The picture as it came, for a label that scales it itself; otherwise
        // scaled once to fit.
        bool labelScales = false;
        // Said on the device console when a timed fetch fails, which then ends
        // the automatic refresh; empty: the refresh goes on.
        QString silentText;
    };
    typedef std::function<QByteArray()> Download;
    typedef std::function<void(int code)> Press;

    ~LiveScreenPage() override;

    QTimer *refreshTimer() const { return m_timer; }
    LiveKeyPad *keyPad() const { return m_keys; }

public slots:
    // The device page changed: the automatic refresh runs only while this page is
    // the current one of the tab widget that holds it.
    void tabPageChanged(int page);

protected:
    LiveScreenPage();

    void start(const Style &style, Download download, Press press);

    // Key presses made on the instrument, as its protocol reports them.
    template <class P, class Record>
    void followKeys(P *protocol, void (P::*signal)(std::shared_ptr<Record>))
    {
        if (!protocol) return;
        m_key_connection = connect(protocol, signal, this, [this](std::shared_ptr<Record> key) {
            if (key) echo(int(key->key));
        });
    }

private:
    void refresh();
    void tick();
    bool takePicture();
    void choiceChanged();
    void applyChoice();
    void echo(int code);
    QTabWidget *holder() const;
    int ownPage() const;

    Style m_style;
    Download m_download;
    QComboBox *m_choice = nullptr;
    QLabel *m_label = nullptr;
    QTimer *m_timer = nullptr;
    LiveKeyPad *m_keys = nullptr;
    bool m_busy = false;
    QMetaObject::Connection m_key_connection;
};

} // namespace live

#endif
