#ifndef ORVANE_INSTRUMENTS_COMMON_LIVE_SPECTRUM_TAB_H
#define ORVANE_INSTRUMENTS_COMMON_LIVE_SPECTRUM_TAB_H

// What the spectrometer tabs of the older generations (BW-21, BW-3x, VN-3,
// VN-12, VN-14) share around their live spectra: the column of commands, the
// spectrum panel with its named layers, the "Show peaks during measurement"
// preference, the modeless stabilisation dialog and the preferences dialog.
//
//     class BW21DeviceUI : public LiveSpectrumTab {
//         void createUI(DevicePanel &panel) override {
//             ui->setupUi(this);
//             placeCommands({{"Parameters", 0, 0, 2, [this] { parameters(); }}, Command::line(1), ...});
//             addSpectrumPanel(256, devClass(), liveLayerNames());
//             ...
//         }
//         void stabilization() { openStabilisation(new BW21StabDialog(this, *m_graph, p1, 1)); }
//     };

#include "deviceui/p3base_device_ui.h"
#include "instruments/common/params/device_preferences.h"
#include "wizards/histogram_dialog.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class Spectrum;
class QPushButton;
class QTreeWidget;
class SpecPan;
class specGraphWidget;

namespace live {

class LiveAccumulator;

class LiveSpectrumTab : public P3BaseDeviceUI {
    Q_OBJECT
public:
    ~LiveSpectrumTab() override;

    SpecPan *spectrumPanel() const { return m_panel; }
    specGraphWidget *graph() const { return m_graph; }
    // The command button with that text (null when there is none).
    QPushButton *button(const QString &text) const;
    // The stabilisation dialog "Stabilization" left open, if any.
    QDialog *openStabilisationDialog() const { return m_stab; }

    // Characters 9 to 12 of a USB connection string ("USBF/" and the
    // instrument's 8-character serial number: the serial's last four); empty
    // for any other transport, whose string holds no serial number.
    static QString usbSerialPart(const QString &conn);

    // The four layers of the one-resolution tabs, graph slots 0 to 3.
    static QStringList liveLayerNames();

protected:
    explicit LiveSpectrumTab(std::shared_ptr<P3Protocol> p3);

    // One cell of the command column: a text button, an icon button (30 x 30
    // pixels, no text; what it does is its tool tip and accessible name) or a
    // horizontal line (neither).
    struct Command {
        QString text;
        QString icon;
        QString name;
        int row = 0;
        int column = 0;
        int span = 1;
        std::function<void()> run;

        Command(const QString &t, int r, int c, int s, std::function<void()> f)
            : text(t), row(r), column(c), span(s), run(std::move(f)) {}
        static Command iconButton(const QString &resource, const QString &name, int r, int c, std::function<void()> f);
        static Command line(int r);
    };
    // Puts the commands on the form's commands_box in a new grid, each button's
    // clicked() running its function; "Refresh" runs refreshSummary().
    void placeCommands(const std::vector<Command> &commands);

    // The spectrum panel (mode 1, the button column, counts on the y axis) with
    // one layer per name on graph slots 0, 1, ...; the first one current; added
    // to the form's splitter.
    void addSpectrumPanel(int channels, const QString &label, const QStringList &layers);

    // After a live spectrum: the peak display on the graph when the device
    // class's preference `key` reads as 1 and the first layer is current.
    void showPeaksWhenWanted(const QString &key);
    // A live spectrum into `acc` and onto the graph, then its peaks as above.
    void showLive(LiveAccumulator &acc, const Spectrum &spectrum, const QString &peaksKey);
    // A new measurement: an empty sum, and no peaks or overlays of the last one.
    void clearLive(LiveAccumulator &acc);
    // What the console says of a start (or stop) of the measurement.
    static void logMeasure(bool start, bool ok);

    // "Stabilization": shown on top of the tab without blocking it, deleted when
    // closed; the commands stay disabled until it is gone.
    void openStabilisation(QDialog *dialog);

    // "Spectrum histogram": a modal dialog of 20 table rows listing every
    // record that `signal` of `sender` delivers while it is open.
    template <class Sender, class Record>
    static void runHistogram(Sender *sender, void (Sender::*signal)(std::shared_ptr<Record>), QWidget *parent)
    {
        HistogramDialog dialog(20, parent);
        QMetaObject::Connection c;
        if (sender)
            c = QObject::connect(sender, signal, &dialog,
                                 qOverload<std::shared_ptr<Record>>(&HistogramDialog::spectrumData));
        dialog.exec();
        QObject::disconnect(c);
    }

    // The first rows of a spectrum summary, of the sum: "Live time" and "Clock
    // time" in milliseconds, "Dead time" with two decimals, "Total count".
    static void addSumRows(QTreeWidget *summary, const LiveAccumulator &acc);
    // The last rows: the latest spectrum's "Sequence number" and the sum's
    // "Number of channels".
    static void addSequenceRows(QTreeWidget *summary, const Spectrum &latest, const LiveAccumulator &acc);

    // The preferences dialog of the device class.
    void runPreferences(const QVector<params::DevicePreferences::Row> &rows, bool stabilisation) const;

    SpecPan *m_panel = nullptr;
    specGraphWidget *m_graph = nullptr;

private:
    QPointer<QDialog> m_stab;
};

} // namespace live

#endif
