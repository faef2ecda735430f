#ifndef ORVANE_INSTRUMENTS_F77AV2_F77AV2_DATA_H
#define ORVANE_INSTRUMENTS_F77AV2_F77AV2_DATA_H

#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"

#include <QString>
#include <QWidget>

#include <memory>

class P17Protocol;
class P3Protocol;
class Ui_F77AV2Data;
struct P17_log_info;

// The "Data" page of the F77-A V2 tab: exports the probe's measurement log (a CSV
// file and the spectra of every entry, by group) and its two stabilisation logs to
// a folder "f77a_v2_<serial from its fifth character>" below the folder the
// operator chooses, and deletes them on the probe.
//
// Every export runs with the page's window-modal progress and Cancel. A log file
// is written through a temporary file and appears under its name only when its
// log was read to its end, or when the line ended the export where no log of its
// name was (with what arrived, told); spectrum files already written stay.
// Entries that could not be read, and folders and files that could not be
// written, are counted and told at the end.
class F77AV2Data : public QWidget {
    Q_OBJECT
public:
    F77AV2Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P17Protocol> p17, QWidget *parent = nullptr);
    ~F77AV2Data() override;

    // "Application/Export" "Delimiter": 0 or absent ";", else ",".
    void loadSettings();
    const QString &delimiter() const { return m_delimiter; }

    struct Export {
        bool started = false;   // the logs were ready and the folders made
        QString root;           // <chosen>/f77a_v2_<serial>
        storeddata::StoredDataFrame::Outcome outcome;
        int failedFiles = 0;    // spectrum files and folders not written
        bool logWritten = false;  // every log file appeared under its name
    };
    // The exports of the logs `info` counts into `chosen`, without the questions
    // (the buttons ask the folder after the logs were found ready).
    Export exportMeasurements(const QString &chosen, const P17_log_info &info);
    Export exportStabilization(const QString &chosen, const P17_log_info &info);

    // One spectrum file in the exports' form; false (and *error) when it could not be written.
    static bool saveSpectrum(const QString &path, const exports::SpcSpectrum &spectrum, QString *error = nullptr);

private slots:
    void on_btn_save_meas_clicked();
    void on_btn_delete_all_meas_clicked();
    void on_btn_save_stab_clicked();
    void on_btn_delete_all_stab_clicked();

private:
    // The log information when the logs are ready; else the "not initialised" box.
    bool readyLogs(P17_log_info &info);
    QString chooseFolder();
    QString rootOf(const QString &chosen) const;
    void resetLog(int log, const QString &question);

    std::unique_ptr<Ui_F77AV2Data> ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P17Protocol> p17;
    storeddata::StoredDataFrame *m_frame = nullptr;
    QString m_delimiter = QStringLiteral(";");
};

#endif
