#ifndef ORVANE_INSTRUMENTS_VN20_VN20_DATA_H
#define ORVANE_INSTRUMENTS_VN20_VN20_DATA_H

#include "device/p10_protocol.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

class P3Protocol;
class QPushButton;
class Spectrum;
class SpecPan;
class Ui_VN20Data;
class specGraphWidget;

// Colours of the log table: rows of an external change (result -9), of the
// instrument's start (-8), and the value cells that changed.
extern const QColor ext_change_color;
extern const QColor first_stab_color;
extern const QColor highlight_color;

// The "Data" page of the VN-20 tab: the instrument's stabilisation log as a
// table sorted by Id beside a spectrum panel. Entries come from the live
// reports, from a background walk through the log that starts with the first
// status report, and from a manual read; the page clears the log, saves it as
// "stab.log" with one "stab_<Id>.spc" per entry and, in the UBERGURU mode,
// offers a developer test of the natural-background stabilisation check.
class VN20Data : public QWidget {
    Q_OBJECT
public:
    enum Column {
        Id,
        Timestamp,
        Result,
        HighVoltage,
        Gain,
        Offset,
        StabPattern,
        FoundPattern,
        PeakPos,
        SelPeakPos,
        Temperature,
        Columns
    };

    VN20Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P10Protocol> p10, QWidget *parent = nullptr);
    ~VN20Data() override;

    // The background download has ended (at the stop Id, or after as many
    // requests as the log has slots).
    bool stabLogsReady() const;
    // Writes rows from..to-1 into `dir`: their new lines to "stab.log" (an Id the
    // file's whole lines hold is not added again; after a last line cut short
    // they start on a line of their own) and every row's spectrum. True when
    // every file was written; a "stab.log" that is not a regular file, is larger
    // than a log can be or has an overlong line writes nothing.
    bool saveStabLog(int from, int to, const QString &dir, bool);
    static void stabDecodeDetails(const quint16 &pattern, const qint16 &result, QString &foundPatterns,
                                  QString &stabNuclide, QString &resultText);
    // The "/stab.log" line of an entry.
    static QString logLine(const P10_stab_log_entry &entry);
    // The entry's spectrum: its counts as far as the delivered bytes reach.
    static std::shared_ptr<Spectrum> entrySpectrum(const P10_stab_log_entry &entry);

    int rowCount() const;
    QString cell(int row, Column column) const;
    QColor background(int row, Column column) const;
    std::shared_ptr<Spectrum> spectrum(int row) const;
    specGraphWidget *graph() const { return m_graph; }
    SpecPan *spectrumPanel() const { return m_panel; }
    QPushButton *testButton() const { return m_test; }

public slots:
    void showSpectrum(int idx);
    void readStabLog(int from = 0, int to = 0);
    void addStabEntry(const P10_stab_log_entry &entry);
    void clearStabLog();
    void saveStabLog();
    void statusChanged(const P10_status &status);
    void testStabilization();

signals:
    void stabLogsDownloaded(bool yes = true);

protected:
    // The developer test is offered by the mode of the tab that holds the page.
    void showEvent(QShowEvent *event) override;

private slots:
    void addStabEntryFromList(const P10_stab_log_entry &entry);

private:
    // What a row keeps: the entry's own fields (lines are built from them).
    struct Row {
        P10_stab_log_entry fields;
        std::shared_ptr<Spectrum> spectrum;
    };
    void endDownload(bool complete);
    void clearTable();

    Ui_VN20Data *ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P10Protocol> p10;
    QList<Row> m_rows;
    SpecPan *m_panel = nullptr;
    specGraphWidget *m_graph = nullptr;
    QPushButton *m_test = nullptr;
    bool readInProgress = false;
    quint32 lastId = 0xFFFFFFFF;
    QMap<QString, int> columnIndex;
    quint32 downloadStopId = 0xFFFFFFFE;
    quint32 downloadPosition = 0xFFFFFFFE;
    quint32 downloadRingSize = 0;
    quint64 downloadRequests = 0;
    QMetaObject::Connection m_status_connection;
    QMetaObject::Connection m_list_connection;
};

#endif
