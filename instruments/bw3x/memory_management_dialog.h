#ifndef ORVANE_INSTRUMENTS_BW3X_MEMORY_MANAGEMENT_DIALOG_H
#define ORVANE_INSTRUMENTS_BW3X_MEMORY_MANAGEMENT_DIALOG_H

#include "device/p3_protocol.h"
#include "device/p4_protocol.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class Ui_MemoryManagementDialog;

// How the flash of a P4-family instrument is divided among its logs, how many
// records each log holds and can hold; clears chosen logs and divides the
// memory anew (which erases it and takes effect after a restart).
class MemoryManagementDialog : public QDialog {
    Q_OBJECT
public:
    MemoryManagementDialog(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P4Protocol> p4, QWidget *parent = nullptr);
    ~MemoryManagementDialog() override;

    Ui_MemoryManagementDialog *form() const { return ui; }

    // The name of a log type ("UNKNOWN" for one the console does not know).
    static QString getLogName(int type);
    // Bytes a record takes in the flash: its size and 12 bytes of header.
    static uint32_t bytesPerRecord(const P4_log_descriptor &d);
    // Records a log of that many sectors holds: one sector is the log's own.
    static uint64_t totalRecords(uint32_t sectorSize, const P4_log_descriptor &d);
    // Whether the log can be given sectors (flags bit 1 or bit 3).
    static bool offered(const P4_log_descriptor &d) { return (d.value & 0x000A) != 0; }
    // The records a log holds as last read; -1 before a read or when it failed.
    int occupancy(int type) const;

public slots:
    void onReadOccupiedSpace();
    void onDivideFlash();
    void onClearLogs();
    void onCloseBtn();

private:
    void flashInfo();
    void occupiedSpace();
    void restart();
    static void error();

    Ui_MemoryManagementDialog *ui;
    // By log type 1 to 7: stabilisation, survey, assay, spectra, stabilisation
    // spectra, identification, air spectra.
    int m_occupied[8];
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P4Protocol> p4;
};

#endif
